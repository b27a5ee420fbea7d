#pragma once
// JSON text read a token at a time, as the Preferences reader's parser
// (RapidJSON, with comments, trailing commas, NaN and infinities allowed)
// reads it, quirks included, so that a text one of them takes the other takes
// too. For edits that must know where each piece lies rather than what the
// whole is; the text is UTF-8 bytes or UTF-16 units. Pure.

#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "catalogue/ChromeRules.h"

namespace LenientJson {

[[noreturn]] inline void Fail() { throw ChromeRules::PreferencesReadError("the settings file is not JSON"); }

template <typename C>
class Cursor {
public:
    using View = std::basic_string_view<C>;

    explicit Cursor(View text) : text_(text.data()), size_(text.size()) {}

    std::size_t Pos() const { return pos_; }

    // The unit at the position; NUL past the end (the reader's end of text).
    C Peek() const { return pos_ < size_ ? text_[pos_] : C(0); }

    bool Consume(C c) {
        if (Peek() != c) return false;
        ++pos_;
        return true;
    }

    void Expect(C c) {
        if (!Consume(c)) Fail();
    }

    // Blanks and comments. A NUL ends the text for the reader, so in a
    // comment it is a fault.
    void SkipBlanks() {
        // Compact text has none: that is settled at once, in line.
        if (pos_ < size_ && static_cast<std::make_unsigned_t<C>>(text_[pos_]) > ' ' && text_[pos_] != C('/')) return;
        SkipBlanksAndComments();
    }

    // The string whose opening quote is at the position, leaving the position
    // past its closing quote. Its text unescaped as the reader stores it when
    // wanted (valid until the next string is read), else empty.
    View ReadString(bool wanted) {
        const std::size_t first = ++pos_;
        std::size_t run = first;  // plain units not yet copied
        bool escaped = false;
        for (;;) {
            pos_ = SkipPlain(pos_);
            if (Peek() == C('"')) break;
            if (Peek() != C('\\')) Fail();  // a control character, or the end
            if (wanted) {
                if (!escaped) buffer_.clear();
                buffer_.append(text_ + run, pos_ - run);
            }
            escaped = true;
            ++pos_;
            const C e = Peek();
            ++pos_;
            char32_t unit = 0;
            switch (e) {
            case C('"'): case C('\\'): case C('/'): unit = static_cast<char32_t>(e); break;
            case C('b'): unit = '\b'; break;
            case C('f'): unit = '\f'; break;
            case C('n'): unit = '\n'; break;
            case C('r'): unit = '\r'; break;
            case C('t'): unit = '\t'; break;
            case C('u'):
                unit = Hex4();
                if (unit >= 0xD800 && unit <= 0xDBFF) {  // a high surrogate needs its low one; a low one may stand alone
                    if (!Consume(C('\\')) || !Consume(C('u'))) Fail();
                    const char32_t low = Hex4();
                    if (low < 0xDC00 || low > 0xDFFF) Fail();
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                break;
            default: Fail();
            }
            if (wanted) Append(unit);
            run = pos_;
        }
        const std::size_t last = pos_++;
        if (!wanted) return {};
        if (!escaped) return View(text_ + first, last - first);
        buffer_.append(text_ + run, last - run);
        return buffer_;
    }

    // A value other than a string, an object or an array: true, false, null
    // or a number.
    void ReadScalar() {
        switch (Peek()) {
        case C('t'): ExpectWord("true"); break;
        case C('f'): ExpectWord("false"); break;
        case C('n'): ExpectWord("null"); break;
        default: ReadNumber();
        }
    }

private:
    void SkipBlanksAndComments() {
        for (;;) {
            while (pos_ < size_ && (text_[pos_] == C(' ') || text_[pos_] == C('\n') || text_[pos_] == C('\r') ||
                                    text_[pos_] == C('\t'))) {
                ++pos_;
            }
            if (!Consume(C('/'))) return;
            if (Consume(C('*'))) {
                for (;;) {
                    if (Peek() == C(0)) Fail();
                    if (Consume(C('*'))) {
                        if (Consume(C('/'))) break;
                    } else {
                        ++pos_;
                    }
                }
            } else if (Consume(C('/'))) {
                while (pos_ < size_ && text_[pos_] != C(0) && text_[pos_++] != C('\n')) {
                }
            } else {
                Fail();
            }
        }
    }

    void ExpectWord(std::string_view word) {
        for (char c : word) Expect(C(c));
    }

    // Numbers as the reader takes them, NaN and infinities with its quirks
    // ("NInf" is an infinity to it, and either may have a fraction and an
    // exponent). How large a number is does not matter here: the reader
    // refuses some too large for a double, which this passes.
    void ReadNumber() {
        auto digits = [&] {
            if (!(Peek() >= C('0') && Peek() <= C('9'))) Fail();
            while (Peek() >= C('0') && Peek() <= C('9')) ++pos_;
        };
        Consume(C('-'));
        const C c = Peek();
        if (c == C('0')) {
            ++pos_;
        } else if (c >= C('1') && c <= C('9')) {
            digits();
        } else if (c == C('N') || c == C('I')) {
            if (!(Consume(C('N')) && Consume(C('a')) && Consume(C('N')))) {
                if (!(Consume(C('I')) && Consume(C('n')) && Consume(C('f')))) Fail();
                if (Peek() == C('i')) ExpectWord("inity");
            }
        } else {
            Fail();
        }
        if (Consume(C('.'))) digits();
        if (Consume(C('e')) || Consume(C('E'))) {
            if (!Consume(C('+'))) Consume(C('-'));
            digits();
        }
    }

    // Past the units of a string that need no closer look: all but the
    // quote, the backslash and control characters.
    std::size_t SkipPlain(std::size_t at) const {
        if constexpr (sizeof(C) == 1) {
            // A word at a time: it holds one of those bytes exactly when one
            // of these tests sets the high bit of some byte. A borrow only
            // sets bits above a true hit, so in memory order the first bit
            // set is the first such byte.
            using Word = std::size_t;
            constexpr Word ones = ~Word{0} / 0xFF, highs = ones * 0x80;
            while (at + sizeof(Word) <= size_) {
                Word word;
                std::memcpy(&word, text_ + at, sizeof(Word));
                const Word quote = word ^ (ones * '"'), backslash = word ^ (ones * '\\');
                const Word hits =
                    (((word - ones * 0x20) & ~word) | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash)) &
                    highs;
                if (hits != 0) {
                    if constexpr (std::endian::native == std::endian::little) return at + std::countr_zero(hits) / 8;
                    break;
                }
                at += sizeof(Word);
            }
        }
        while (at < size_) {
            const auto c = static_cast<std::make_unsigned_t<C>>(text_[at]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++at;
        }
        return at;
    }

    char32_t Hex4() {
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const C c = Peek();
            ++pos_;
            value <<= 4;
            if (c >= C('0') && c <= C('9')) {
                value |= static_cast<char32_t>(c - C('0'));
            } else if (c >= C('a') && c <= C('f')) {
                value |= static_cast<char32_t>(c - C('a') + 10);
            } else if (c >= C('A') && c <= C('F')) {
                value |= static_cast<char32_t>(c - C('A') + 10);
            } else {
                Fail();
            }
        }
        return value;
    }

    // The code point as the reader stores it: UTF-8 (a lone low surrogate
    // too, as its three bytes), or UTF-16 units.
    void Append(char32_t cp) {
        if constexpr (sizeof(C) == 1) {
            if (cp < 0x80) {
                buffer_ += C(cp);
            } else if (cp < 0x800) {
                buffer_ += {C(0xC0 | (cp >> 6)), C(0x80 | (cp & 0x3F))};
            } else if (cp < 0x10000) {
                buffer_ += {C(0xE0 | (cp >> 12)), C(0x80 | ((cp >> 6) & 0x3F)), C(0x80 | (cp & 0x3F))};
            } else {
                buffer_ += {C(0xF0 | (cp >> 18)), C(0x80 | ((cp >> 12) & 0x3F)), C(0x80 | ((cp >> 6) & 0x3F)),
                            C(0x80 | (cp & 0x3F))};
            }
        } else if (cp < 0x10000) {
            buffer_ += C(cp);
        } else {
            buffer_ += {C(0xD800 + ((cp - 0x10000) >> 10)), C(0xDC00 + ((cp - 0x10000) & 0x3FF))};
        }
    }

    const C* text_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::basic_string<C> buffer_;  // an escaped string's text, unescaped
};

}  // namespace LenientJson
