/*
 * Implements JsonDoc on an nlohmann::json root held in Impl. Reads parse each path with JsonPath,
 * let readingStart decide whether a leading "da" names the root, and walk to the value. Writes
 * first check the whole path with canCreate and only then let createSlot build the missing
 * containers, so a write refused for its path changes nothing. Values become text by JavaScript's
 * rules: numbers through appendJsNumberText, arrays joined with commas. Each public method catches
 * every exception and reports failure as false, empty text, zero or Missing.
 */
#include "util/json/JsonDoc.h"

#include "util/json/JsNumberText.h"
#include "util/json/JsonNesting.h"
#include "util/json/JsonPath.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace tessaro::util {

using Json = nlohmann::json;

namespace {

// Integers up to 2^53 are exact in a double, so JavaScript prints them as
// integers; larger ones JavaScript only knows as the nearest double.
constexpr std::int64_t MaxExactInteger = std::int64_t{1} << 53;

// Gives nullopt instead of throwing on invalid text. The depth is measured on the raw text, so an
// input nested too deeply is refused before the parser ever sees it.
std::optional<Json> parseValue(std::string_view text)
{
    // The parser takes a zero byte for the end of the input, which would
    // accept "123" followed by anything; JSON has no place for one.
    if (text.find('\0') != std::string_view::npos || jsonNestingDepth(text) > MaxJsonNesting) {
        return std::nullopt;
    }
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

void appendInteger(std::int64_t value, std::string& out)
{
    // Inside ±2^53 the integer prints digit for digit. Beyond that it prints as the double it
    // rounds to, as JavaScript would: 2^53+1 (9007199254740993) prints as 9007199254740992.
    if (value >= -MaxExactInteger && value <= MaxExactInteger) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, result.ptr);
    } else {
        appendJsNumberText(static_cast<double>(value), out);
    }
}

void appendText(const Json& value, std::string& out)
{
    switch (value.type()) {
    case Json::value_t::string:
        out += value.get_ref<const Json::string_t&>();
        break;
    case Json::value_t::number_integer:
        appendInteger(value.get<std::int64_t>(), out);
        break;
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        // Values above 2^53 go straight to a double. Above 2^63 the cast to int64 would wrap, so
        // they must not take the appendInteger path.
        if (number <= static_cast<std::uint64_t>(MaxExactInteger)) {
            appendInteger(static_cast<std::int64_t>(number), out);
        } else {
            appendJsNumberText(static_cast<double>(number), out);
        }
        break;
    }
    case Json::value_t::number_float:
        appendJsNumberText(value.get<double>(), out);
        break;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Json::value_t::array: {
        // Array.prototype.join: null elements add nothing between the commas.
        bool first = true;
        for (const Json& element : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            appendText(element, out);
        }
        break;
    }
    case Json::value_t::object:
        // Matches what JavaScript's String() gives for a plain object.
        out += "[object Object]";
        break;
    default: // null, binary, discarded
        break;
    }
}

bool isLeaf(const Json& value)
{
    return value.is_string() || value.is_number() || value.is_boolean();
}

void collectLeaves(const Json& container, bool recursive, std::vector<std::string>& out)
{
    // A null child adds nothing. A nested container adds nothing unless `recursive`, in which case
    // its leaves join the list in place, depth first.
    const auto visit = [&](const Json& child) {
        if (isLeaf(child)) {
            std::string text;
            appendText(child, text);
            out.push_back(std::move(text));
        } else if (recursive && (child.is_array() || child.is_object())) {
            collectLeaves(child, recursive, out);
        }
    };
    if (container.is_array()) {
        for (const Json& element : container) {
            visit(element);
        }
    } else if (container.is_object()) {
        // Members come in the order of object_t, which is sorted byte-wise by name.
        for (const auto& member : container.get_ref<const Json::object_t&>()) {
            visit(member.second);
        }
    }
}

std::string dumpJson(const Json& value)
{
    // Compact output (indent -1). Invalid UTF-8 in a string is replaced instead of making dump
    // throw, and non-ASCII text is kept as is, not escaped.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The value that steps [start, end) name, or null when there is none.
template <class JsonValue>
JsonValue* walk(JsonValue& root, const JsonPath& path, std::size_t start, std::size_t end)
{
    // A step of the wrong kind for the current value, an index past the end or an absent name each
    // end the walk with null. Being a template on constness, the same body serves both find
    // overloads and removeMember.
    JsonValue* current = &root;
    const auto& steps = path.steps();
    for (std::size_t i = start; i < end; ++i) {
        const JsonPathStep& step = steps[i];
        if (step.isIndex) {
            if (!current->is_array() || step.index >= current->size()) {
                return nullptr;
            }
            current = &(*current)[step.index];
        } else {
            if (!current->is_object()) {
                return nullptr;
            }
            using Members = std::conditional_t<std::is_const_v<JsonValue>, const Json::object_t&, Json::object_t&>;
            auto& members = current->template get_ref<Members>();
            const auto found = members.find(step.name);
            if (found == members.end()) {
                return nullptr;
            }
            current = &found->second;
        }
    }
    return current;
}

template <class JsonValue>
JsonValue* walk(JsonValue& root, const JsonPath& path, std::size_t start)
{
    return walk(root, path, start, path.steps().size());
}

// Where the reading of a path starts. A path beginning with the root's name
// "da" is first read with that name left out; only when that names nothing,
// and the plain reading does, is "da" an ordinary member. When neither names a
// value the path reads from below the root, which is where a write puts it.
std::size_t readingStart(const Json& root, const JsonPath& path)
{
    if (!path.startsWithRootName()) {
        return 0;
    }
    // Root {"a":1} with "da.a": the reading from step 1 finds a, so the start is 1. Root
    // {"da":{"x":2}} with "da.x": only the plain reading finds x, so the start is 0. Root {} with
    // "da.y": neither finds anything, so the start is 1 and a write creates root.y.
    if (walk(root, path, 1) || !walk(root, path, 0)) {
        return 1;
    }
    return 0;
}

template <class JsonValue>
JsonValue* resolve(JsonValue& root, const JsonPath& path)
{
    return walk(root, path, readingStart(root, path));
}

// True when createSlot can follow the steps without replacing a value of
// another kind or leaving a gap in an array.
bool canCreate(const Json& root, const JsonPath& path, std::size_t start)
{
    const Json* current = &root;
    bool fresh = false; // past the last existing value: new containers from here
    const auto& steps = path.steps();
    for (std::size_t i = start; i < steps.size(); ++i) {
        const JsonPathStep& step = steps[i];
        // Below a missing or null value only index 0 can be built, since a new array starts empty:
        // "a[1]" on a missing a is refused, while "a[0].b" is accepted.
        if (fresh || current->is_null()) {
            if (step.isIndex && step.index != 0) {
                return false;
            }
            fresh = true;
            continue;
        }
        if (step.isIndex) {
            // An index equal to the size names the place just after the last element. A larger one
            // would leave a gap, so it is refused.
            if (!current->is_array() || step.index > current->size()) {
                return false;
            }
            if (step.index == current->size()) {
                fresh = true;
            } else {
                current = &(*current)[step.index];
            }
        } else {
            if (!current->is_object()) {
                return false;
            }
            const auto& members = current->get_ref<const Json::object_t&>();
            const auto found = members.find(step.name);
            if (found == members.end()) {
                fresh = true;
            } else {
                current = &found->second;
            }
        }
    }
    return true;
}

Json* createSlot(Json& root, const JsonPath& path, std::size_t start)
{
    Json* current = &root;
    const auto& steps = path.steps();
    for (std::size_t i = start; i < steps.size(); ++i) {
        const JsonPathStep& step = steps[i];
        if (step.isIndex) {
            // Relies on canCreate having passed, so every non-null value met here already has the
            // kind the step needs and get_ref finds no mismatch.
            if (current->is_null()) {
                *current = Json::array();
            }
            auto& elements = current->get_ref<Json::array_t&>();
            if (step.index == elements.size()) {
                // An index equal to the size appends a null element, which the next step or the
                // caller then fills.
                elements.emplace_back();
            }
            current = &elements[step.index];
        } else {
            if (current->is_null()) {
                *current = Json::object();
            }
            auto& members = current->get_ref<Json::object_t&>();
            // operator[] on the member map adds a null member when the name is missing.
            current = &members[std::string(step.name)];
        }
    }
    return current;
}

// The value at `path` for writing, made when missing; null when the path is
// malformed, blocked, or would nest a value of `valueDepth` levels too deep.
Json* slotFor(Json& root, const std::optional<JsonPath>& path, std::size_t valueDepth)
{
    if (!path) {
        return nullptr;
    }
    const std::size_t start = readingStart(root, *path);
    // Counts the steps from the start plus the value's own depth. With start 0, the path "a.b[0]"
    // and a valueDepth of 2 count 5 levels.
    if (path->steps().size() - start + valueDepth > MaxJsonNesting) {
        return nullptr;
    }
    if (!canCreate(root, *path, start)) {
        return nullptr;
    }
    return createSlot(root, *path, start);
}

void mergeInto(Json& target, Json value)
{
    // The merge is shallow. Only the top-level members of two objects combine; a nested object
    // member is replaced whole, and any other pairing replaces the target outright.
    if (target.is_object() && value.is_object()) {
        for (auto& member : value.get_ref<Json::object_t&>()) {
            target[member.first] = std::move(member.second);
        }
    } else {
        target = std::move(value);
    }
}

Json numberValue(double value)
{
    // 3.0 is stored as the integer 3, so dump writes "3" and not "3.0". 2.5, and whole numbers
    // beyond 2^53, stay doubles.
    if (std::trunc(value) == value && std::fabs(value) <= static_cast<double>(MaxExactInteger)) {
        return Json(static_cast<std::int64_t>(value));
    }
    return Json(value);
}

} // namespace

struct JsonDoc::Impl {
    // A new document and clear() start from an empty object. A failed parse leaves null instead.
    Json root = Json::object();

    const Json* find(std::string_view pathText) const
    {
        const auto path = JsonPath::parse(pathText);
        return path ? resolve(root, *path) : nullptr;
    }

    Json* find(std::string_view pathText)
    {
        const auto path = JsonPath::parse(pathText);
        return path ? resolve(root, *path) : nullptr;
    }

    bool put(const std::optional<JsonPath>& path, Json value, std::size_t valueDepth, bool merge)
    {
        Json* slot = slotFor(root, path, valueDepth);
        if (!slot) {
            return false;
        }
        if (merge) {
            mergeInto(*slot, std::move(value));
        } else {
            *slot = std::move(value);
        }
        return true;
    }

    bool insert(std::string_view pathText, Json value, std::size_t valueDepth, bool atEnd)
    {
        // One level is added for the array that the slot may become around the value.
        Json* slot = slotFor(root, JsonPath::parse(pathText), valueDepth + 1);
        if (!slot) {
            return false;
        }
        // A value that is neither null nor an array becomes the first element: "x" at the path,
        // then append "y", gives ["x","y"].
        if (slot->is_null()) {
            *slot = Json::array();
        } else if (!slot->is_array()) {
            Json wrapped = Json::array();
            wrapped.push_back(std::move(*slot));
            *slot = std::move(wrapped);
        }
        auto& elements = slot->get_ref<Json::array_t&>();
        if (atEnd) {
            elements.push_back(std::move(value));
        } else {
            elements.insert(elements.begin(), std::move(value));
        }
        return true;
    }

    bool insertJson(std::string_view pathText, std::string_view json, bool atEnd)
    {
        auto value = parseValue(json);
        return value && insert(pathText, std::move(*value), jsonNestingDepth(json), atEnd);
    }
};

// Every operation below catches: the JSON library reports misuse and memory
// exhaustion by throwing, and failures leave this class as values.

JsonDoc::JsonDoc() : impl_(std::make_unique<Impl>())
{
}
JsonDoc::~JsonDoc() = default;
JsonDoc::JsonDoc(JsonDoc&&) noexcept = default;
JsonDoc& JsonDoc::operator=(JsonDoc&&) noexcept = default;

bool JsonDoc::parse(std::string_view text)
{
    try {
        // Cleared first, so any failure leaves a null root, which exists() reports as no value.
        impl_->root = nullptr;
        if (auto value = parseValue(text)) {
            impl_->root = std::move(*value);
        }
        // The literal null parses but still gives false, because the root is then null.
        return !impl_->root.is_null();
    } catch (...) {
        impl_->root = nullptr;
        return false;
    }
}

std::string JsonDoc::getText(std::string_view path) const
{
    try {
        std::string text;
        if (const Json* value = impl_->find(path)) {
            appendText(*value, text);
        }
        return text;
    } catch (...) {
        return {};
    }
}

std::size_t JsonDoc::getCount(std::string_view path) const
{
    try {
        const Json* value = impl_->find(path);
        return value && value->is_array() ? value->size() : 0;
    } catch (...) {
        return 0;
    }
}

bool JsonDoc::exists(std::string_view path) const
{
    try {
        const Json* value = impl_->find(path);
        // Only a null root counts as absent. A null member below the root exists.
        return value && !(value == &impl_->root && value->is_null());
    } catch (...) {
        return false;
    }
}

JsonType JsonDoc::typeCode(std::string_view path) const
{
    try {
        const Json* value = impl_->find(path);
        if (!value) {
            return JsonType::Missing;
        }
        switch (value->type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return JsonType::Missing;
        case Json::value_t::boolean:
            return JsonType::Boolean;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return JsonType::Number;
        case Json::value_t::object:
            return JsonType::Object;
        case Json::value_t::array:
            return JsonType::Array;
        case Json::value_t::string:
            return JsonType::String;
        default:
            return JsonType::Other;
        }
    } catch (...) {
        return JsonType::Missing;
    }
}

std::string JsonDoc::memberNames(std::string_view path) const
{
    try {
        std::string names;
        const Json* value = impl_->find(path);
        if (value && value->is_object()) {
            bool first = true;
            for (const auto& member : value->get_ref<const Json::object_t&>()) {
                if (!first) {
                    names += '\n';
                }
                first = false;
                names += member.first;
            }
        }
        return names;
    } catch (...) {
        return {};
    }
}

std::vector<std::string> JsonDoc::leafValues(std::string_view path, bool recursive) const
{
    try {
        std::vector<std::string> leaves;
        if (const Json* value = impl_->find(path)) {
            if (isLeaf(*value)) {
                // getText resolves the same path again and formats this leaf.
                leaves.push_back(getText(path));
            } else {
                collectLeaves(*value, recursive, leaves);
            }
        }
        return leaves;
    } catch (...) {
        return {};
    }
}

std::string JsonDoc::jsonAt(std::string_view path) const
{
    try {
        const Json* value = impl_->find(path);
        return value ? dumpJson(*value) : std::string();
    } catch (...) {
        return {};
    }
}

JsonDoc JsonDoc::subDocument(std::string_view path) const
{
    JsonDoc sub;
    try {
        const Json* value = impl_->find(path);
        // Json() is null, so a path that names nothing gives a document with a null root.
        sub.impl_->root = value ? *value : Json();
    } catch (...) {
        sub.impl_->root = nullptr;
    }
    return sub;
}

bool JsonDoc::setText(std::string_view path, std::string_view text)
{
    try {
        // A string adds no nesting depth, and the value replaces whatever was at the slot.
        return impl_->put(JsonPath::parse(path), Json(std::string(text)), 0, false);
    } catch (...) {
        return false;
    }
}

bool JsonDoc::setJson(std::string_view path, std::string_view json)
{
    try {
        auto value = parseValue(json);
        // setJson is the only setter that merges objects; the other puts replace.
        return value && impl_->put(JsonPath::parse(path), std::move(*value), jsonNestingDepth(json), true);
    } catch (...) {
        return false;
    }
}

bool JsonDoc::append(std::string_view path, std::string_view text)
{
    try {
        return impl_->insert(path, Json(std::string(text)), 0, true);
    } catch (...) {
        return false;
    }
}

bool JsonDoc::prepend(std::string_view path, std::string_view text)
{
    try {
        return impl_->insert(path, Json(std::string(text)), 0, false);
    } catch (...) {
        return false;
    }
}

bool JsonDoc::appendJson(std::string_view path, std::string_view json)
{
    try {
        return impl_->insertJson(path, json, true);
    } catch (...) {
        return false;
    }
}

bool JsonDoc::prependJson(std::string_view path, std::string_view json)
{
    try {
        return impl_->insertJson(path, json, false);
    } catch (...) {
        return false;
    }
}

bool JsonDoc::setElement(std::string_view path, std::size_t index, std::string_view text)
{
    try {
        const auto base = JsonPath::parse(path);
        if (!base) {
            return false;
        }
        // The index joins the path as its last step, so the slot rules of setText apply: an index
        // equal to the element count appends.
        return impl_->put(base->withIndex(index), Json(std::string(text)), 0, false);
    } catch (...) {
        return false;
    }
}

bool JsonDoc::removeElement(std::string_view path, std::size_t index)
{
    try {
        Json* array = impl_->find(path);
        if (!array || !array->is_array() || index >= array->size()) {
            return false;
        }
        // Later elements each move down one place.
        array->erase(index);
        return true;
    } catch (...) {
        return false;
    }
}

bool JsonDoc::removeMember(std::string_view path)
{
    try {
        const auto parsed = JsonPath::parse(path);
        // Only a path ending in a member name can be removed. "a[0]" is refused here and is
        // removeElement's job.
        if (!parsed || parsed->steps().empty() || parsed->steps().back().isIndex) {
            return false;
        }
        const std::size_t start = readingStart(impl_->root, *parsed);
        const std::size_t last = parsed->steps().size() - 1;
        // Happens for the path "da" alone when readingStart chose 1.
        if (start > last) {
            return false; // "da" is the root itself
        }
        // Walks steps [start, last) to the object holding the member, leaving the final name for
        // the lookup below.
        Json* owner = walk(impl_->root, *parsed, start, last);
        if (!owner || !owner->is_object()) {
            return false;
        }
        auto& members = owner->get_ref<Json::object_t&>();
        const auto found = members.find(parsed->steps().back().name);
        if (found == members.end()) {
            return false;
        }
        members.erase(found);
        return true;
    } catch (...) {
        return false;
    }
}

bool JsonDoc::setNumber(std::string_view path, double value)
{
    try {
        // JSON has no NaN or infinity, so these are refused before the document is touched.
        if (!std::isfinite(value)) {
            return false;
        }
        return impl_->put(JsonPath::parse(path), numberValue(value), 0, false);
    } catch (...) {
        return false;
    }
}

double JsonDoc::getNumber(std::string_view path) const
{
    try {
        const Json* value = impl_->find(path);
        // Integer values convert to double. A string holding digits still gives 0.
        return value && value->is_number() ? value->get<double>() : 0.0;
    } catch (...) {
        return 0.0;
    }
}

void JsonDoc::clear()
{
    impl_->root = Json::object();
}

std::string JsonDoc::toJson() const
{
    try {
        return dumpJson(impl_->root);
    } catch (...) {
        return {};
    }
}

} // namespace tessaro::util
