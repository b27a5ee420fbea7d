/*
 * Converts text between wide strings, UTF-8 and UTF-16, and does small trims and edits on it. No
 * state is kept between calls; AddBackslash changes its argument, while the other methods return
 * their result. ToUtf8, FromUtf8 and FromUtf16 decode one code point per round, put U+FFFD in
 * place of malformed input, and pass the result to AppendUtf8 or AppendWide. Those two don't check
 * what they get, so the decoding loops must do it first.
 */
#include "system/XString.h"

#include <cstdint>

namespace {
// The unsigned cast matters where wchar_t is signed: a negative value becomes a large one and
// isn't taken for a control character.
bool IsTrimmed(wchar_t c) { return static_cast<std::uint32_t>(c) <= 32; }

constexpr char32_t kReplacement = 0xFFFD;

// Expects a valid code point; surrogates and values above 0x10FFFF are encoded without complaint.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// With a 16-bit wchar_t, a code point from 0x10000 up becomes a surrogate pair: U+1F600 leaves
// 0xF600 after the subtraction, which gives D83D DE00.
void AppendWide(std::wstring& out, char32_t cp) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(cp);
}

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
}  // namespace

std::wstring XString::Trim(std::wstring_view text) {
    size_t first = 0;
    // The kept range is [first, last). Both loops stop when the ends meet, so text made only of
    // blanks gives an empty string.
    size_t last = text.size();
    while (first < last && IsTrimmed(text[first])) ++first;
    while (last > first && IsTrimmed(text[last - 1])) --last;
    return std::wstring(text.substr(first, last - first));
}

std::wstring XString::DeleteLeft(std::wstring_view text, int count) {
    if (count < 1 || text.empty()) return std::wstring(text);
    // A count below 1 has already returned, so the cast to size_t can't wrap.
    if (text.size() <= static_cast<size_t>(count)) return {};
    return std::wstring(text.substr(static_cast<size_t>(count)));
}

void XString::AddBackslash(std::wstring& text) {
    if (!text.empty() && text.back() != L'\\') text += L'\\';
}

std::wstring XString::ReplaceLineBreaks(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a complete pair is replaced: in CR CR LF the first CR is copied and the other two
        // become one blank.
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            out += L' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::wstring XString::AsciiLower(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return out;
}

// The result points into the caller's characters, so it must not outlive them.
std::wstring_view XString::CutAtNul(std::wstring_view text) noexcept {
    size_t nul = text.find(L'\0');
    return nul == std::wstring_view::npos ? text : text.substr(0, nul);
}

std::string XString::ToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<std::uint32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
                char32_t low = static_cast<std::uint16_t>(text[i + 1]);
                // The second unit is consumed only if it completes the pair; otherwise the next
                // round handles it by itself. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
        }
        if (IsSurrogate(c) || c > 0x10FFFF) c = kReplacement;
        AppendUtf8(out, c);
    }
    return out;
}

std::wstring XString::FromUtf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            // A continuation byte without a lead, or a byte from 0xF8 up, can't start a sequence.
            AppendWide(out, kReplacement);
            ++i;
            continue;
        }
        bool ok = true;
        for (size_t k = 1; k <= extra; ++k) {
            if (i + k >= text.size()) {
                ok = false;
                break;
            }
            auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cont & 0x3F);
        }
        // Smallest code point for each number of continuation bytes, which rejects overlong forms:
        // C0 AF decodes to 0x2F, below the 0x80 required for one.
        static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMinimum[extra] || cp > 0x10FFFF || IsSurrogate(cp)) {
            AppendWide(out, kReplacement);
            // Skips just the lead byte, so the bytes after it are decoded afresh: E2 82 41 gives
            // U+FFFD twice and then "A".
            ++i;
            continue;
        }
        AppendWide(out, cp);
        i += extra + 1;
    }
    return out;
}

std::wstring XString::FromUtf16(std::u16string_view units) {
    std::wstring out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (IsSurrogate(c)) {
            c = kReplacement;
        }
        AppendWide(out, c);
    }
    return out;
}

std::u16string XString::ToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        auto code = static_cast<std::uint32_t>(c);
        // Can be true only where wchar_t has 32 bits; 16-bit units are copied one by one, so
        // existing pairs stay as they are.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}
