/*
 * Cuts the members and list elements a removal takes out of a browser's JSON settings as raw text,
 * and later puts them back into the file as it is by then. Each change's text is parsed into a
 * path and an id, the path is followed from the root, and the last container is searched for the
 * id. Edits are made by offset in the text, so everything around them keeps its bytes and layout.
 * All of it is templated on the code unit: a UTF-16 mark at the start of the file selects
 * char16_t, anything else char.
 */
#include "catalogue/SettingsMembers.h"

#include <optional>
#include <string_view>
#include <type_traits>

#include "catalogue/ChromeSettingsEdit.h"
#include "catalogue/LenientJson.h"
#include "system/XString.h"

namespace SettingsMembers {

namespace {

using ChromeRules::PreferencesReadError;

// How a change names its target: a member by its name, a list element that is the id string
// itself, a list element that is an object with that "id", or a string the removal added, which
// putting back takes out again.
enum class Shape { member, idElement, addonElement, addedToList };

struct Known {
    std::wstring_view prefix;
    std::vector<std::string> path;
    Shape shape;
};

// Each prefix ends in its separator, so none is the start of another and the order of the rows
// does not matter. The list shapes also need a closing "]", which Parse strips.
const std::vector<Known>& KnownChanges() {
    static const std::vector<Known> known{
        {L"extensions.settings.", {"extensions", "settings"}, Shape::member},
        {L"protection.macs.extensions.settings.", {"protection", "macs", "extensions", "settings"}, Shape::member},
        {L"protection.macs.extensions.settings_encrypted_hash.",
         {"protection", "macs", "extensions", "settings_encrypted_hash"},
         Shape::member},
        {L"extensions.toolbar[", {"extensions", "toolbar"}, Shape::idElement},
        {L"extensions.pinned_extensions[", {"extensions", "pinned_extensions"}, Shape::idElement},
        {L"addons[id=", {"addons"}, Shape::addonElement},
    };
    return known;
}

constexpr std::wstring_view kExternalUninstalls = L"extensions.external_uninstalls";

// `path` points into tables that are static, so a Change can be copied and kept after Parse
// returns.
struct Change {
    const std::vector<std::string>* path;
    Shape shape;
    std::wstring id;
};

// Splits a change's text into path and id: "extensions.toolbar[abc]" gives the path extensions,
// toolbar and the id "abc". The id is all that follows the prefix, so dots inside it are kept. For
// an addition the member must match exactly, and the id is the added value.
std::optional<Change> Parse(bool added, const std::wstring& member, const std::wstring& value) {
    static const std::vector<std::string> uninstalls{"extensions", "external_uninstalls"};
    if (added) {
        if (member != kExternalUninstalls) return std::nullopt;
        return Change{&uninstalls, Shape::addedToList, value};
    }
    for (const Known& known : KnownChanges()) {
        if (!member.starts_with(known.prefix)) continue;
        std::wstring id = member.substr(known.prefix.size());
        if (known.shape != Shape::member) {
            if (id.empty() || id.back() != L']') continue;
            id.pop_back();
        }
        return Change{&known.path, known.shape, std::move(id)};
    }
    return std::nullopt;
}

Change ParseOrFail(bool added, const std::wstring& member, const std::wstring& value) {
    auto change = Parse(added, member, value);
    if (!change) throw PreferencesReadError("a change of no known member: " + XString::ToUtf8(member));
    return *change;
}

// A JSON pointer's part: "~" and "/" escaped.
std::string PointerPart(std::string_view part) {
    // Built unit by unit in one pass, so the "~" of an escape is not escaped again: "a/b~c"
    // becomes "a~1b~0c".
    std::string out;
    for (char c : part) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

template <typename C>
using Str = std::basic_string<C>;

// Ids are brought into the file's own units once, so that they compare directly with names and
// strings read from it.
template <typename C>
Str<C> UnitsOf(std::wstring_view text) {
    if constexpr (sizeof(C) == 1) {
        return XString::ToUtf8(text);
    } else {
        return XString::ToUtf16(text);
    }
}

// Widens unit by unit, which is right for ASCII only; it serves the fixed path names and escapes,
// while ids go through UnitsOf.
template <typename C>
Str<C> Ascii(std::string_view text) {
    return Str<C>(text.begin(), text.end());
}

// The text as a JSON string.
template <typename C>
Str<C> Quoted(const Str<C>& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    Str<C> out(1, C('"'));
    for (C c : text) {
        // Unsigned first: where char is signed, a UTF-8 byte from 0x80 up would be negative, pass
        // the test below 0x20 and be escaped as a control character.
        const auto unit = static_cast<std::make_unsigned_t<C>>(c);
        if (c == C('"') || c == C('\\')) {
            out += {C('\\'), c};
        } else if (unit < 0x20) {
            out += Ascii<C>("\\u00");
            out += {C(kHex[unit >> 4]), C(kHex[unit & 0xF])};
        } else {
            out += c;
        }
    }
    out += C('"');
    return out;
}

// Offsets count from the start of the whole text, with valueEnd one past the value. In a list,
// begin and valueBegin are the same.
struct Item {
    std::size_t begin;  // the member's name, or the element
    std::size_t valueBegin, valueEnd;
};

template <typename C>
struct Container {
    // `names` runs parallel to `items` for an object and stays empty for a list, so it may be
    // indexed only when this is true.
    bool object = false;
    std::size_t open = 0, close = 0;  // its brackets
    std::vector<Item> items;
    std::vector<Str<C>> names;  // objects: each item's name, unescaped
};

// Where the pieces of a JSON text lie, read as the browsers' readers read it.
template <typename C>
class Json {
public:
    using View = std::basic_string_view<C>;

    // Holds a view, not a copy: the text must outlive this object, and after an insert or erase
    // both it and every offset taken from it are stale.
    explicit Json(View text) : text_(text) {}

    // Past the value at `at`, containers followed with a stack of their own.
    std::size_t SkipValue(std::size_t at) const {
        // The cursor sees only the rest of the text and counts from 0, so `at` is added back to
        // its position.
        LenientJson::Cursor<C> json(text_.substr(at));
        Skip(json);
        return at + json.Pos();
    }

    // The container at `at`.
    Container<C> Scan(std::size_t at) const {
        // Lists one level only: nested values are stepped over by Skip and scanned later if a path
        // leads into them. The closing bracket is not consumed, so `close` is its own offset.
        LenientJson::Cursor<C> json(text_.substr(at));
        Container<C> container;
        container.open = at;
        container.object = json.Peek() == C('{');
        if (!container.object && json.Peek() != C('[')) LenientJson::Fail();
        const C close = container.object ? C('}') : C(']');
        json.Consume(json.Peek());
        json.SkipBlanks();
        while (json.Peek() != close) {
            Item item{at + json.Pos(), 0, 0};
            if (container.object) {
                if (json.Peek() != C('"')) LenientJson::Fail();
                container.names.emplace_back(json.ReadString(true));
                json.SkipBlanks();
                json.Expect(C(':'));
                json.SkipBlanks();
            }
            item.valueBegin = at + json.Pos();
            Skip(json);
            item.valueEnd = at + json.Pos();
            container.items.push_back(item);
            json.SkipBlanks();
            // After a comma the loop condition tests for the bracket again, so a trailing comma,
            // as in [1,], ends the container without making another item.
            if (!json.Consume(C(','))) {
                if (json.Peek() != close) LenientJson::Fail();
                break;
            }
            json.SkipBlanks();
        }
        container.close = at + json.Pos();
        return container;
    }

    // The string value at `at`, unescaped; nothing when it is no string.
    std::optional<Str<C>> StringAt(std::size_t at) const {
        if (at >= text_.size() || text_[at] != C('"')) return std::nullopt;
        LenientJson::Cursor<C> json(text_.substr(at));
        return Str<C>(json.ReadString(true));
    }

    // Where the root value begins; it must be an object.
    std::size_t Root() const {
        LenientJson::Cursor<C> json(text_);
        json.SkipBlanks();
        if (json.Peek() != C('{')) LenientJson::Fail();
        return json.Pos();
    }

    // Past the end it gives 0, which matches no bracket or quote, so callers can compare without a
    // range check.
    C At(std::size_t at) const { return at < text_.size() ? text_[at] : C(0); }

private:
    // Reads a name, its colon and the blanks around it, leaving the cursor on the first unit of
    // the value.
    static void Name(LenientJson::Cursor<C>& json) {
        if (json.Peek() != C('"')) LenientJson::Fail();
        json.ReadString(false);
        json.SkipBlanks();
        json.Expect(C(':'));
        json.SkipBlanks();
    }

    // Each turn of the outer loop reads one value or opens a container. For {"a":[1,]} the brace
    // and bracket are pushed, 1 is read, the comma before "]" is passed over, then both containers
    // are popped and the empty stack ends the walk.
    static void Skip(LenientJson::Cursor<C>& json) {
        std::vector<bool> open;  // each open container: an object?
        for (;;) {
            const C c = json.Peek();
            if (c == C('{') || c == C('[')) {
                // The stack is on the heap and bounded here, so deep nesting ends in an error and
                // not in an exhausted call stack.
                if (open.size() >= ChromeRules::kMaxSettingsDepth) throw PreferencesReadError("the file nests too deep");
                const bool object = c == C('{');
                json.Consume(c);
                json.SkipBlanks();
                // An empty container is consumed whole and never pushed; it counts as a value that
                // has ended.
                if (!json.Consume(object ? C('}') : C(']'))) {
                    open.push_back(object);
                    if (object) Name(json);
                    continue;
                }
            } else if (c == C('"')) {
                json.ReadString(false);
            } else {
                json.ReadScalar();
            }
            // A value ended; it may end the containers around it.
            for (;;) {
                if (open.empty()) return;
                json.SkipBlanks();
                const bool object = open.back();
                const C close = object ? C('}') : C(']');
                if (json.Consume(C(','))) {
                    json.SkipBlanks();
                    // Another value follows, so the outer loop reads it. Otherwise the comma was a
                    // trailing one and the container closes below.
                    if (json.Peek() != close) {
                        if (object) Name(json);
                        break;
                    }
                }
                json.Expect(close);
                open.pop_back();
            }
        }
    }

    View text_;
};

// The containers along a path from the root: the root first, then the value
// of each named member (the last of its name) as far as the file has them.
template <typename C>
std::vector<Container<C>> Follow(const Json<C>& json, const std::vector<std::string>& path, bool lastIsArray) {
    // The chain has one entry more than the steps that were found: callers test for path.size() +
    // 1 to know that the whole path is there, and a shorter chain ends at the deepest container
    // present.
    std::vector<Container<C>> chain{json.Scan(json.Root())};
    for (std::size_t step = 0; step < path.size(); ++step) {
        const Container<C>& here = chain.back();
        const Str<C> name = Ascii<C>(path[step]);
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < here.items.size(); ++i) {
            if (here.names[i] == name) found = i;
        }
        if (!found) break;
        const C opening = json.At(here.items[*found].valueBegin);
        const bool wantsArray = lastIsArray && step + 1 == path.size();
        // An error rather than "not there": Put would otherwise add a second member of that name
        // in front of this one, and the last of a name is the one followed.
        if (opening != (wantsArray ? C('[') : C('{'))) {
            throw PreferencesReadError("\"" + path[step] + "\" is not " + (wantsArray ? "a list" : "an object"));
        }
        // `here` refers into `chain`, which may reallocate on this call, so it must not be used
        // after it.
        chain.push_back(json.Scan(here.items[*found].valueBegin));
    }
    return chain;
}

// The item of the container that the change names; nothing when it holds none.
template <typename C>
std::optional<std::size_t> Find(const Json<C>& json, const Container<C>& container, const Change& change) {
    // With duplicates, a member is the last of its name, while in a list the first matching
    // element is taken.
    const Str<C> id = UnitsOf<C>(change.id);
    if (change.shape == Shape::member) {
        std::optional<std::size_t> last;
        for (std::size_t i = 0; i < container.items.size(); ++i) {
            if (container.names[i] == id) last = i;
        }
        return last;
    }
    for (std::size_t i = 0; i < container.items.size(); ++i) {
        const Item& item = container.items[i];
        if (change.shape != Shape::addonElement) {
            // An element that is no string gives nullopt, which equals no id, not even an empty
            // one.
            if (json.StringAt(item.valueBegin) == id) return i;
            continue;
        }
        if (json.At(item.valueBegin) != C('{')) continue;
        // The add-on's last "id" member is the one Firefox reads.
        const Container<C> addon = json.Scan(item.valueBegin);
        std::optional<Str<C>> named;
        for (std::size_t m = 0; m < addon.items.size(); ++m) {
            // Assigned at each "id", so a last one that is no string clears an earlier match.
            if (addon.names[m] == Ascii<C>("id")) named = json.StringAt(addon.items[m].valueBegin);
        }
        if (named == id) return i;
    }
    return std::nullopt;
}

template <typename C>
struct Decoded {
    // Offsets in `text` do not count the mark; Put copies those bytes from the file when it writes
    // the result.
    std::size_t markBytes = 0;
    Str<C> text;
};

// Choosing char16_t only after this test also guarantees the two bytes that Decode subtracts from
// the size.
bool HasUtf16Mark(Bytes file) { return file.size() >= 2 && file[0] == 0xFF && file[1] == 0xFE; }

template <typename C>
Decoded<C> Decode(Bytes file) {
    Decoded<C> decoded;
    if constexpr (sizeof(C) == 2) {
        if (file.size() % 2 != 0) throw PreferencesReadError("the UTF-16 text has an odd number of bytes");
        decoded.markBytes = 2;
        decoded.text.resize((file.size() - 2) / 2);
        for (std::size_t i = 0; i < decoded.text.size(); ++i) {
            // The low byte comes first: 41 00 is the unit 0x0041. BytesOf writes units back in the
            // same order.
            decoded.text[i] = static_cast<char16_t>(file[2 + 2 * i] | (file[3 + 2 * i] << 8));
        }
    } else {
        const bool mark = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF;
        decoded.markBytes = mark ? 3 : 0;
        decoded.text.assign(reinterpret_cast<const char*>(file.data()) + decoded.markBytes,
                            file.size() - decoded.markBytes);
    }
    return decoded;
}

template <typename C>
std::vector<std::uint8_t> BytesOf(std::basic_string_view<C> units) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * sizeof(C));
    for (C c : units) {
        const auto unit = static_cast<std::make_unsigned_t<C>>(c);
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        if constexpr (sizeof(C) == 2) bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

template <typename C>
std::vector<Member> Take(Bytes file, const std::vector<PlanMemberChange>& changes) {
    // All changes are looked up in the same unedited text, so an element's index is its place
    // before anything was removed. Changes whose target is not there are left out, so the result
    // can be shorter than `changes`.
    const Decoded<C> decoded = Decode<C>(file);
    const Json<C> json(decoded.text);
    std::vector<Member> members;
    for (const PlanMemberChange& planned : changes) {
        const Change change = ParseOrFail(planned.added, planned.member, planned.value);
        const auto chain = Follow(json, *change.path, change.shape != Shape::member);
        const bool reached = chain.size() == change.path->size() + 1;
        std::string place;
        for (const std::string& part : *change.path) place += "/" + PointerPart(part);
        Member member;
        member.added = planned.added;
        member.member = planned.member;
        // An addition has no old text to keep. What is recorded is whether the list was missing,
        // so that putting back knows to remove the list too.
        if (change.shape == Shape::addedToList) {
            member.value = planned.value;
            member.madeList = !reached;
            members.push_back(std::move(member));
            continue;
        }
        if (!reached) continue;
        const auto found = Find(json, chain.back(), change);
        if (!found) continue;
        // The place ends in the escaped name for a member and in the index for an element: the
        // second id of the toolbar list gives "/extensions/toolbar/1".
        place += "/" + (change.shape == Shape::member ? PointerPart(XString::ToUtf8(change.id)) : std::to_string(*found));
        member.place = std::move(place);
        member.utf16 = sizeof(C) == 2;
        const Item& item = chain.back().items[*found];
        // Only the value is cut out, in the file's own bytes; its name is rebuilt from the id when
        // it goes back.
        member.json = BytesOf<C>(std::basic_string_view<C>(decoded.text).substr(item.valueBegin,
                                                                                 item.valueEnd - item.valueBegin));
        members.push_back(std::move(member));
    }
    return members;
}

// A member's text in the units of the file it goes back into.
template <typename C>
Str<C> TextOf(const Member& member) {
    // When the file still has the encoding the member was saved from, the text returns unchanged.
    // Otherwise it goes through a wide string, as when a member saved from UTF-16 returns to a
    // UTF-8 file.
    std::wstring wide;
    if (member.utf16) {
        if (member.json.size() % 2 != 0) throw PreferencesReadError("a member's UTF-16 text has an odd length");
        std::u16string units(member.json.size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i) {
            units[i] = static_cast<char16_t>(member.json[2 * i] | (member.json[2 * i + 1] << 8));
        }
        if constexpr (sizeof(C) == 2) return units;
        wide = XString::FromUtf16(units);
    } else {
        const std::string bytes(member.json.begin(), member.json.end());
        if constexpr (sizeof(C) == 1) return bytes;
        wide = XString::FromUtf8(bytes);
    }
    return UnitsOf<C>(wide);
}

// The last part of a pointer as an element's index; past any list when it is none.
std::size_t IndexOf(const std::string& place) {
    const std::size_t slash = place.rfind('/');
    std::size_t index = 0;
    const std::string digits = slash == std::string::npos ? std::string() : place.substr(slash + 1);
    // Nine digits stay below 2^32, so the sum cannot overflow even a 32-bit size_t.
    if (digits.empty() || digits.size() > 9) return SIZE_MAX;
    for (char c : digits) {
        if (c < '0' || c > '9') return SIZE_MAX;
        index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    return index;
}

// Takes an item out of a container with one comma that separates it.
template <typename C>
void RemoveItem(Str<C>& text, const Container<C>& container, std::size_t i) {
    // In ["a","b","c"], removing "b" erases up to the start of "c", and removing "c" erases from
    // the end of "b". The container's offsets describe the text before the erase, so it must be
    // scanned again before another edit.
    const auto& items = container.items;
    if (i + 1 < items.size()) {
        text.erase(items[i].begin, items[i + 1].begin - items[i].begin);
    } else if (i > 0) {
        text.erase(items[i - 1].valueEnd, items[i].valueEnd - items[i - 1].valueEnd);
    } else {
        text.erase(items[i].begin, container.close - items[i].begin);  // a trailing comma goes with it
    }
}

template <typename C>
PutBack Put(Bytes file, const std::vector<Member>& members) {
    // Members are applied in turn, each to the text the one before it left, so Json and the chain
    // are built anew every time. Nothing reaches the result's bytes until all have gone through,
    // so an exception leaves no half-edited file.
    Decoded<C> decoded = Decode<C>(file);
    Str<C>& text = decoded.text;
    PutBack result;
    for (const Member& member : members) {
        const Change change = ParseOrFail(member.added, member.member, member.value);
        const bool array = change.shape != Shape::member;
        const std::vector<std::string>& path = *change.path;
        if (change.shape == Shape::addedToList) {
            // Repeats until the id is no longer found, so duplicates go too; each removal shifts
            // the offsets, hence the fresh scan.
            for (;;) {
                const Json<C> json(text);
                const auto chain = Follow(json, path, true);
                if (chain.size() != path.size() + 1) break;
                const auto found = Find(json, chain.back(), change);
                if (!found) {
                    // With x and y added to a new list, taking out x leaves y and the list stays;
                    // taking out y empties it and the list itself goes.
                    if (member.madeList && chain.back().items.empty()) {
                        // The list the removal made goes with its last id.
                        const Container<C>& extensions = chain[chain.size() - 2];
                        for (std::size_t i = extensions.items.size(); i-- > 0;) {
                            // Matched by offset, not by name: of several members with the same
                            // name, only the one Follow entered is removed.
                            if (extensions.items[i].valueBegin != chain.back().open) continue;
                            RemoveItem(text, extensions, i);
                            result.changed = true;
                            break;
                        }
                    }
                    break;
                }
                RemoveItem(text, chain.back(), *found);
                result.changed = true;
            }
            continue;
        }
        // Only one JSON value goes in: a text that is more would change the file's structure.
        const Str<C> value = TextOf<C>(member);
        {
            const Json<C> alone(value);
            // Blanks around the value are allowed, but it must reach the end of the text: for
            // "a","b" the value ends at 3 of 7 units, and the text is rejected.
            LenientJson::Cursor<C> blanks(value);
            blanks.SkipBlanks();
            std::size_t end = alone.SkipValue(blanks.Pos());
            LenientJson::Cursor<C> rest(std::basic_string_view<C>(value).substr(end));
            rest.SkipBlanks();
            if (blanks.Pos() == value.size() || end + rest.Pos() != value.size()) {
                throw PreferencesReadError("a member's text is not one JSON value");
            }
        }
        const Json<C> json(text);
        const auto chain = Follow(json, path, array);
        const Str<C> id = UnitsOf<C>(change.id);
        if (chain.size() == path.size() + 1) {
            const Container<C>& here = chain.back();
            // What the file holds now wins: the saved text is not written over it, and the member
            // is reported as kept.
            if (Find(json, here, change)) {
                result.kept.push_back(member.member);
                continue;
            }
            if (!array) {
                // Goes in right after the brace, so a comma is needed only when other members
                // follow.
                text.insert(here.open + 1, Quoted(id) + C(':') + value + (here.items.empty() ? Str<C>() : Str<C>(1, C(','))));
            } else if (const std::size_t index = IndexOf(member.place); index < here.items.size()) {
                // Places count in the list before the removal, so ascending order restores it:
                // [a,b,c,d,e] without b and d gets b back at 1, then d at 3.
                text.insert(here.items[index].valueBegin, value + C(','));
            } else if (!here.items.empty()) {
                // The old index is past the end, or the place holds none. Inserting at the last
                // value's end, before any trailing comma, keeps the list well formed.
                text.insert(here.items.back().valueEnd, C(',') + value);
            } else {
                text.insert(here.open + 1, value);
            }
        } else {
            // The containers the file no longer has are made, inside the deepest it has.
            const std::size_t have = chain.size() - 1;
            // Built from the inside out. If only "protection" is left of protection, macs,
            // extensions, settings, `have` is 1: the new object is wrapped in "settings", then
            // "extensions", and goes into "protection" as "macs".
            Str<C> inner = array ? C('[') + value + C(']') : C('{') + Quoted(id) + C(':') + value + C('}');
            for (std::size_t step = path.size() - 1; step > have; --step) {
                inner = C('{') + Quoted(Ascii<C>(path[step])) + C(':') + inner + C('}');
            }
            const Container<C>& deepest = chain.back();
            text.insert(deepest.open + 1, Quoted(Ascii<C>(path[have])) + C(':') + inner +
                                              (deepest.items.empty() ? Str<C>() : Str<C>(1, C(','))));
        }
        result.changed = true;
    }
    // The file's own mark, then the text in its own units: with nothing changed, the bytes equal
    // the input.
    result.bytes.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(decoded.markBytes));
    const auto body = BytesOf<C>(text);
    result.bytes.insert(result.bytes.end(), body.begin(), body.end());
    return result;
}

}  // namespace

// Uses the parser that Take and Put rely on, so a change accepted here does not make them fail as
// an unknown member.
bool IsKnownChange(const PlanMemberChange& change) {
    return Parse(change.added, change.member, change.value).has_value();
}

// Checks a saved place against the one its member's text implies. An addition has no place and
// gives false.
bool IsPlaceOf(const Member& member) {
    const auto change = Parse(member.added, member.member, member.value);
    if (!change || member.added) return false;
    std::string place;
    for (const std::string& part : *change->path) place += "/" + PointerPart(part);
    if (change->shape == Shape::member) return member.place == place + "/" + PointerPart(XString::ToUtf8(change->id));
    // An id does not tell its index, so for a list element the last part need only be a number
    // that IndexOf accepts.
    return member.place.starts_with(place + "/") && member.place.size() > place.size() + 1 &&
           IndexOf(member.place) != SIZE_MAX;
}

std::vector<Member> TakenMembers(Bytes file, const std::vector<PlanMemberChange>& changes) {
    return HasUtf16Mark(file) ? Take<char16_t>(file, changes) : Take<char>(file, changes);
}

PutBack PutBackMembers(Bytes file, const std::vector<Member>& members) {
    return HasUtf16Mark(file) ? Put<char16_t>(file, members) : Put<char>(file, members);
}

}  // namespace SettingsMembers
