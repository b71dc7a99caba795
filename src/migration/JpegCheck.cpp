/*
 * Tests bytes for a JPEG picture by letting libjpeg read only the header from memory. libjpeg's
 * error exit is redirected to a longjmp, so a bad header returns false instead of ending the
 * program, and its messages are silenced.
 */
#include "migration/JpegCheck.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

struct TErrorExit {
    // Must stay the first member, because Fail casts the error manager pointer back to TErrorExit.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void Fail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TErrorExit*>(info->err)->jump, 1);
}

void Quiet(j_common_ptr, int) { }

} // namespace

bool IsJpegPicture(const QByteArray& bytes)
{
    // Fewer than four bytes are rejected before libjpeg is involved.
    if (bytes.size() < 4)
        return false;
    jpeg_decompress_struct info {};
    TErrorExit error {};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = Fail;
    error.manager.emit_message = Quiet;
    // Nothing below owns a C++ object, so the jump skips no destructor.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
        static_cast<unsigned long>(bytes.size()));
    const bool ok
        = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.image_width > 0 && info.image_height > 0;
    jpeg_destroy_decompress(&info);
    return ok;
}
