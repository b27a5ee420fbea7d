#include "catalogue/FirefoxAddonsEdit.h"

#include <algorithm>
#include <optional>
#include <string>

#include "catalogue/LenientJson.h"
#include "system/XString.h"

namespace FirefoxAddons {

namespace {

struct Span {
    std::size_t begin, end;  // in bytes of the text after any byte-order mark
};

// One pass over the text, checking it as JSON and noting the spans of the
// elements that go. Only the top object, its "addons" arrays and their
// elements' own members are looked at; everything else is passed over with a
// stack of its own, not by recursion, so no nesting is too deep.
class Scanner {
public:
    Scanner(std::string_view text, std::string_view id) : json_(text), id_(id) {}

    void Run() {
        json_.SkipBlanks();
        if (json_.Peek() == '{') {
            ReadRoot();
        } else {
            SkipValue();
        }
        // What follows the first complete value stays unread.
    }

    std::vector<Span> removed;

private:
    // Reads the items of the container whose opening bracket is at the
    // position, each with readItem (at its first character, a member's name
    // for an object), up to and past its closing bracket. Returns where the
    // comma after the last item is, when it has one before the bracket.
    template <typename ReadItem>
    std::optional<std::size_t> ReadItems(char close, ReadItem&& readItem) {
        json_.Consume(json_.Peek());
        json_.SkipBlanks();
        if (json_.Consume(close)) return std::nullopt;
        for (;;) {
            readItem();
            json_.SkipBlanks();
            if (json_.Peek() == ',') {
                const std::size_t comma = json_.Pos();
                json_.Consume(',');
                json_.SkipBlanks();
                if (json_.Consume(close)) return comma;
                continue;
            }
            json_.Expect(close);
            return std::nullopt;
        }
    }

    // A member's name and its colon; the name as read, valid until the next string.
    std::string_view ReadName() {
        if (json_.Peek() != '"') LenientJson::Fail();
        const std::string_view name = json_.ReadString(true);
        json_.SkipBlanks();
        json_.Expect(':');
        json_.SkipBlanks();
        return name;
    }

    void ReadRoot() {
        ReadItems('}', [&] {
            const bool addons = ReadName() == "addons";
            if (addons && json_.Peek() == '[') {
                ReadAddons();
            } else {
                SkipValue();
            }
        });
    }

    struct Item {
        std::size_t begin, end;
        bool goes;
    };

    void ReadAddons() {
        std::vector<Item> items;
        const auto trailingComma = ReadItems(']', [&] {
            const std::size_t begin = json_.Pos();
            const bool goes = json_.Peek() == '{' ? ReadAddon() : (SkipValue(), false);
            items.push_back({begin, json_.Pos(), goes});
        });
        // An element that goes after a kept one takes the comma before it;
        // one with none kept before it takes the comma after it (or the
        // trailing one), up to the next element.
        std::optional<std::size_t> keptEnd;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            if (!item.goes) {
                keptEnd = item.end;
            } else if (keptEnd) {
                Remove(*keptEnd, item.end);
            } else if (i + 1 < items.size()) {
                Remove(item.begin, items[i + 1].begin);
            } else {
                Remove(item.begin, trailingComma ? *trailingComma + 1 : item.end);
            }
        }
    }

    // Reads an element that is an object; whether its last "id" is the id.
    bool ReadAddon() {
        bool matches = false;
        ReadItems('}', [&] {
            if (ReadName() != "id") {
                SkipValue();
            } else if (json_.Peek() == '"') {
                matches = json_.ReadString(true) == id_;
            } else {
                matches = false;
                SkipValue();
            }
        });
        return matches;
    }

    void Remove(std::size_t begin, std::size_t end) {
        if (!removed.empty() && begin <= removed.back().end) {
            removed.back().end = std::max(removed.back().end, end);
        } else {
            removed.push_back({begin, end});
        }
    }

    // Passes over the value at the position, whatever it holds.
    void SkipValue() {
        std::string open;  // the closing bracket of each container opened
        for (;;) {
            const char c = json_.Peek();
            if (c == '{' || c == '[') {
                const char close = c == '{' ? '}' : ']';
                json_.Consume(c);
                json_.SkipBlanks();
                if (!json_.Consume(close)) {
                    open += close;
                    if (close == '}') ReadName();
                    continue;  // the first item's value
                }
            } else if (c == '"') {
                json_.ReadString(false);
            } else {
                json_.ReadScalar();
            }
            // A value ended: its container goes on, or ends, and so on outwards.
            for (;;) {
                if (open.empty()) return;
                const char close = open.back();
                json_.SkipBlanks();
                if (json_.Consume(',')) {
                    json_.SkipBlanks();
                    if (json_.Peek() != close) {
                        if (close == '}') ReadName();
                        break;
                    }
                }
                json_.Expect(close);
                open.pop_back();
            }
        }
    }

    LenientJson::Cursor<char> json_;
    std::string_view id_;
};

}  // namespace

AddonsEdit RemoveAddon(Bytes file, std::string_view idUtf8) {
    const std::size_t mark = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF ? 3 : 0;
    const std::string_view text(reinterpret_cast<const char*>(file.data()) + mark, file.size() - mark);
    Scanner scanner(text, idUtf8);
    scanner.Run();
    AddonsEdit edit;
    edit.changed = !scanner.removed.empty();
    if (edit.changed) edit.members.push_back({false, L"addons[id=" + XString::FromUtf8(idUtf8) + L"]", {}});
    edit.bytes.reserve(file.size());
    std::size_t from = 0;
    auto copyTo = [&](std::size_t to) {
        edit.bytes.insert(edit.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(mark + from),
                          file.begin() + static_cast<std::ptrdiff_t>(mark + to));
    };
    edit.bytes.insert(edit.bytes.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(mark));
    for (const Span& span : scanner.removed) {
        copyTo(span.begin);
        from = span.end;
    }
    copyTo(text.size());
    return edit;
}

}  // namespace FirefoxAddons
