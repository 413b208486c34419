#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::util {

/// Type codes of a value in a JsonDoc.
enum class JsonType : int {
    Missing = 0, ///< null, or nothing at the path
    Boolean = 1,
    Number = 2,
    Object = 4,
    Array = 5,
    String = 6,
    Other = 255,
};

/// A JSON document answering queries by path.
///
/// A path is a chain of member names joined by ".", each optionally followed
/// by zero-based indexes in square brackets: "result", "result[2][0]",
/// "a.b[1]". The empty path names the root; a path beginning with "[" indexes
/// the root itself. The root also goes by the name "da": a path that is "da",
/// or begins with "da." or "da[", is read from the root with that first name
/// left out when that reading names a value; otherwise "da" is read as an
/// ordinary member name. Writes resolve such a path the same way and, when
/// neither reading names a value, write below the root.
///
/// Texts in and out are program text (UTF-8). Nothing here throws. Nesting
/// deeper than MaxJsonNesting (JsonNesting.h) is refused. A document is used
/// only on the thread that created it; a moved-from document may only be
/// assigned to or destroyed.
class JsonDoc {
public:
    /// An empty document: the root is an empty object.
    JsonDoc();
    ~JsonDoc();
    JsonDoc(JsonDoc&&) noexcept;
    JsonDoc& operator=(JsonDoc&&) noexcept;
    JsonDoc(const JsonDoc&) = delete;
    JsonDoc& operator=(const JsonDoc&) = delete;

    /// Replaces the document with the value `text` holds. True when that value
    /// is not null; invalid or empty text, the bare word null and too deep a
    /// nesting leave a null root and give false.
    bool parse(std::string_view text);

    /// The value at `path` as text: strings as they are, numbers as
    /// JavaScript writes them, "true"/"false", arrays as their elements' texts
    /// joined by "," (null elements empty), objects "[object Object]"; empty
    /// for null and for a path that names nothing.
    std::string getText(std::string_view path) const;

    /// The element count of the array at `path`; 0 for anything else.
    std::size_t getCount(std::string_view path) const;

    /// True when `path` names a value (null included). A null root, left by
    /// a failed parse, counts as no value.
    bool exists(std::string_view path) const;

    /// The type of the value at `path`; Missing for null or nothing.
    JsonType typeCode(std::string_view path) const;

    /// The member names of the object at `path`, one per line ("\n" between
    /// them), in code-point order; empty for anything but an object.
    std::string memberNames(std::string_view path) const;

    /// The texts of the leaf values (strings, numbers, booleans) below
    /// `path`: the elements or members of the value there, in document order
    /// (members in code-point order of their names), and when `recursive`
    /// also those of every array and object below it, depth first. A leaf at
    /// `path` gives itself.
    std::vector<std::string> leafValues(std::string_view path, bool recursive = false) const;

    /// The value at `path` as compact JSON text; empty when the path names
    /// nothing.
    std::string jsonAt(std::string_view path) const;

    /// A new document whose root is a copy of the value at `path`; its root
    /// is null when the path names nothing.
    JsonDoc subDocument(std::string_view path) const;

    /// Puts the string `text` at `path`, creating missing members, and arrays
    /// for indexes into nothing. An index may name an element or the place
    /// just after the last one. False, changing nothing, when the path is
    /// malformed or passes through a value of the wrong kind (a member of a
    /// string, an index into an object).
    bool setText(std::string_view path, std::string_view text);

    /// Puts the value of the JSON text `json` at `path` as setText does; when
    /// both that value and the one already there are objects, the new members
    /// replace or join the old ones one by one. False on invalid JSON.
    bool setJson(std::string_view path, std::string_view json);

    /// Adds the string `text` at the end (append) or the start (prepend) of
    /// the array at `path`. A missing or null value becomes an empty array
    /// first; any other value that is not an array becomes the first element
    /// of a new array.
    bool append(std::string_view path, std::string_view text);
    bool prepend(std::string_view path, std::string_view text);

    /// append and prepend with a value given as JSON text.
    bool appendJson(std::string_view path, std::string_view json);
    bool prependJson(std::string_view path, std::string_view json);

    /// Puts the string `text` at element `index` of the array at `path`
    /// (see setText for the places an index may name).
    bool setElement(std::string_view path, std::size_t index, std::string_view text);

    /// Removes element `index` of the array at `path`.
    bool removeElement(std::string_view path, std::size_t index);

    /// Removes the member that `path` names from its object.
    bool removeMember(std::string_view path);

    /// Puts the number `value` at `path` as setText does; integral values
    /// within ±2^53 are kept as integers. False for NaN and infinities,
    /// which JSON cannot hold.
    bool setNumber(std::string_view path, double value);

    /// The number at `path`; 0 when the value there is not a number.
    double getNumber(std::string_view path) const;

    /// Empties the document: the root becomes an empty object.
    void clear();

    /// The whole document as compact JSON text (invalid UTF-8 in strings is
    /// written as U+FFFD).
    std::string toJson() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tessaro::util
