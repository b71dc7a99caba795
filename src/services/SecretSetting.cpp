#include "services/SecretSetting.h"

#include "platform/vcl/AppPaths.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/RegularFile.h"
#include "platform/vcl/Registry.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

namespace SecretSetting {

namespace {
const QString Prefix = QStringLiteral("enc1:");
constexpr int KeySize = 32;
constexpr int NonceSize = 16;
constexpr int TagSize = 16;

QByteArray RandomBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(QRandomGenerator::system()->generate() & 0xFF);
    return bytes;
}

// The key file is 32 bytes: anything much larger is not a key, and is not read.
constexpr qint64 MaxKeyFileSize = 4096;

// Key files that could not be read and that the operator chose to keep: not asked about again in this run.
QSet<QString>& KeptUnreadable()
{
    static QSet<QString> kept;
    return kept;
}

// Makes a new key and keeps it in the file (owner only, a link in its place replaced, never followed).
// Empty when it cannot be kept: a secret enciphered with a key that is not kept could never be read.
QByteArray NewKey(const QString& path, QString* error)
{
    const QByteArray key = RandomBytes(KeySize);
    const vcl::RegularFileWrite written = vcl::WriteRegularFile(path, key, true);
    if (!written.ok()) {
        if (error)
            *error = written.error;
        return {};
    }
    return key;
}

// The user's key, made on first use. A key file that is there but cannot be read as a key is kept: the
// secrets stored with it would be lost with it, so a new key is made only when the operator says so.
// Empty when there is no key to use.
QByteArray UserKey()
{
    const QString path = vcl::WritableFileBesideProgram("secret.key");
    const vcl::RegularFileRead read = vcl::ReadRegularFile(path, MaxKeyFileSize);
    if (read.ok() && read.bytes.size() == KeySize) {
        KeptUnreadable().remove(path);
        return read.bytes;
    }
    if (read.outcome == vcl::RegularFileRead::Missing)
        return NewKey(path, nullptr);
    if (KeptUnreadable().contains(path))
        return {};
    // Only the program's own thread may ask; elsewhere the key is simply not there for this call.
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return {};
    const QString why = read.ok() ? QString("holds %1 bytes, not a key of %2").arg(read.bytes.size()).arg(KeySize)
                                  : vcl::RefusalReason(read.outcome, MaxKeyFileSize);
    const QString question = "The key of the stored passwords, " + path + ", " + why
        + ".\nWithout it the stored passwords (the cloud account's, the mail relay's) cannot be read.\n\n"
          "Make a new key? The passwords stored with the old one are then lost and must be entered again. "
          "Answer No to keep the file as it is.";
    if (!vcl::AskYesNo(question)) {
        KeptUnreadable().insert(path);
        return {};
    }
    QString error;
    const QByteArray key = NewKey(path, &error);
    if (key.isEmpty()) {
        KeptUnreadable().insert(path);
        vcl::MessageDlg("No new key could be kept: " + error, vcl::MsgKind::Error);
    }
    return key;
}

// SHA-256 in counter mode as the key stream.
QByteArray KeyStream(const QByteArray& key, const QByteArray& nonce, int size)
{
    QByteArray stream;
    for (quint32 counter = 0; stream.size() < size; ++counter) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(key);
        hash.addData(nonce);
        hash.addData(QByteArray::number(counter));
        stream += hash.result();
    }
    return stream.left(size);
}

QByteArray Xor(const QByteArray& data, const QByteArray& stream)
{
    QByteArray out = data;
    for (int i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ stream[i]);
    return out;
}

QByteArray Tag(const QByteArray& key, const QByteArray& nonce, const QByteArray& cipher)
{
    return QMessageAuthenticationCode::hash(nonce + cipher, key, QCryptographicHash::Sha256).left(TagSize);
}

// The stored form of a secret under a key, and back.
QString EncipherWith(const QByteArray& key, const QString& secret)
{
    const QByteArray nonce = RandomBytes(NonceSize);
    const QByteArray plain = secret.toUtf8();
    const QByteArray cipher = Xor(plain, KeyStream(key, nonce, plain.size()));
    return Prefix + QString::fromLatin1((nonce + Tag(key, nonce, cipher) + cipher).toBase64());
}

bool DecipherWith(const QByteArray& key, const QString& stored, QString& secret)
{
    const QByteArray raw = QByteArray::fromBase64(stored.mid(Prefix.size()).toLatin1());
    if (raw.size() < NonceSize + TagSize)
        return false;
    const QByteArray nonce = raw.left(NonceSize);
    const QByteArray tag = raw.mid(NonceSize, TagSize);
    const QByteArray cipher = raw.mid(NonceSize + TagSize);
    if (Tag(key, nonce, cipher) != tag)
        return false;
    secret = QString::fromUtf8(Xor(cipher, KeyStream(key, nonce, cipher.size())));
    return true;
}
} // namespace

QString Encipher(const QString& secret)
{
    if (secret.isEmpty())
        return {};
    const QByteArray key = UserKey();
    return key.isEmpty() ? QString() : EncipherWith(key, secret);
}

bool Decipher(const QString& stored, QString& secret)
{
    if (stored.isEmpty()) {
        secret.clear();
        return true;
    }
    if (!stored.startsWith(Prefix))
        return false;
    const QByteArray key = UserKey();
    return !key.isEmpty() && DecipherWith(key, stored, secret);
}

QString Read(const QString& section, const QString& name, const QString& defaultValue)
{
    if (!vcl::Registry::ValueExists(section, name))
        return defaultValue;
    const QString stored = vcl::Registry::ReadString(section, name);
    QString secret;
    if (Decipher(stored, secret))
        return secret;
    if (stored.startsWith(Prefix))
        return defaultValue;   // enciphered with a key that is gone or damaged
    // Clear text of an older version: encipher it in place.
    Write(section, name, stored);
    return stored;
}

void Write(const QString& section, const QString& name, const QString& secret)
{
    const QString stored = Encipher(secret);
    // Without a key the secret is not stored, and what is stored stays for the key that can be read again.
    if (stored.isEmpty() && !secret.isEmpty())
        return;
    vcl::Registry::WriteString(section, name, stored);
}

} // namespace SecretSetting

namespace SiteSecret {

namespace {
using SecretSetting::DecipherWith;
using SecretSetting::EncipherWith;
using SecretSetting::KeySize;
using SecretSetting::Prefix;
using SecretSetting::RandomBytes;
const QString KeyFileName = QStringLiteral("siteKey.ini");
const QString Section = QStringLiteral("Site");
const QString CipherKey = QStringLiteral("cipher");
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The site's key; made and stored on first use. Empty when it could not be kept.
QByteArray SiteKey(const QString& databaseFolder)
{
    const QString path = QDir(databaseFolder).filePath(KeyFileName);
    const QByteArray stored
        = QByteArray::fromBase64(vcl::TIniFile(path).ReadString(Section, CipherKey, QString()).toLatin1());
    if (stored.size() == KeySize)
        return stored;
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly))
            return {};
        file.close();
    }
    const QByteArray key = RandomBytes(KeySize);
    if (!vcl::TIniFile(path).WriteString(Section, CipherKey, QString::fromLatin1(key.toBase64())))
        return {};
    QFile::setPermissions(path, OwnerOnly);
    return key;
}
} // namespace

QString Encipher(const QString& databaseFolder, const QString& secret)
{
    if (secret.isEmpty())
        return {};
    const QByteArray key = SiteKey(databaseFolder);
    return key.isEmpty() ? QString() : EncipherWith(key, secret);
}

bool Decipher(const QString& databaseFolder, const QString& stored, QString& secret)
{
    if (stored.isEmpty()) {
        secret.clear();
        return true;
    }
    if (!IsEnciphered(stored))
        return false;
    const QByteArray key = SiteKey(databaseFolder);
    return !key.isEmpty() && DecipherWith(key, stored, secret);
}

bool IsEnciphered(const QString& stored)
{
    return stored.startsWith(Prefix);
}

} // namespace SiteSecret
