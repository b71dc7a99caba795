#pragma once
// Watches a stream of received bytes for the first of several texts to arrive (the string waits of a
// port). Plain C++, shared by every port implementation.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace apd {

class TextMatcher {
public:
    TextMatcher(std::vector<std::string> texts, bool ignoreCase)
        : texts_(std::move(texts))
        , ignoreCase_(ignoreCase)
    {
        for (const auto& text : texts_)
            longest_ = std::max(longest_, text.size());
    }

    // Adds one received byte; returns the 1-based index of a text that now ends the stream, else 0.
    int Feed(std::uint8_t byte)
    {
        tail_.push_back(static_cast<char>(byte));
        if (tail_.size() > longest_)
            tail_.erase(0, tail_.size() - longest_);
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            const std::string& text = texts_[i];
            if (text.empty() || text.size() > tail_.size())
                continue;
            if (Same(tail_.substr(tail_.size() - text.size()), text))
                return static_cast<int>(i) + 1;
        }
        return 0;
    }

    // Whether an alternative listed before the found one (1-based) may still end the stream with more
    // bytes: the stream ends with a proper beginning of it, as "*" begins "**".
    bool EarlierMayComplete(int found) const
    {
        for (int i = 0; i + 1 < found && i < static_cast<int>(texts_.size()); ++i) {
            const std::string& text = texts_[static_cast<std::size_t>(i)];
            for (std::size_t k = std::min(text.size() - (text.empty() ? 0 : 1), tail_.size()); k > 0; --k)
                if (Same(tail_.substr(tail_.size() - k), text.substr(0, k)))
                    return true;
        }
        return false;
    }

private:
    bool Same(const std::string& a, const std::string& b) const
    {
        if (!ignoreCase_)
            return a == b;
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
        });
    }

    std::vector<std::string> texts_;
    bool ignoreCase_;
    std::size_t longest_ = 0;
    std::string tail_;
};

} // namespace apd
