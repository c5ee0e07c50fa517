#pragma once

#include "core/common/DecodingError.h"

#include <nlohmann/json.hpp>

#include <map>
#include <new>
#include <string>
#include <vector>

// Entry-by-entry readers: an entry that fails to read is dropped, the others keep their order. Include
// only in .cpp files.
namespace quillon::sidecar::detail {

template <class T> bool tryRead(const nlohmann::json& value, T& out) {
    try {
        out = value.get<T>();
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const core::DecodingError&) {
    } catch (const nlohmann::json::exception&) {
    }
    return false;
}

// The surviving elements of an array.
template <class T> std::vector<T> eachOf(const nlohmann::json& array) {
    std::vector<T> out;
    out.reserve(array.size());
    for (const auto& element : array) {
        T value;
        if (tryRead(element, value)) out.push_back(std::move(value));
    }
    return out;
}

// The surviving entries of an object.
template <class T> std::map<std::string, T> eachEntryOf(const nlohmann::json& object) {
    std::map<std::string, T> out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        T value;
        if (tryRead(*it, value)) out.emplace(it.key(), std::move(value));
    }
    return out;
}

} // namespace quillon::sidecar::detail
