#pragma once

#include "core/common/Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::index {

// The error of every index operation: one kind with the fields that kind carries. what() is the
// description text. Domain "QuillonIndex.Database", kind: Kind.
class DatabaseError : public core::Error {
public:
    static constexpr std::string_view kDomain = "QuillonIndex.Database";

    enum class Kind {
        openFailed,
        execFailed,
        prepareFailed,
        bindFailed,
        stepFailed,
        fileDamaged,
        noDataForRow
    };

    static DatabaseError openFailed(std::int32_t code, std::string message);
    static DatabaseError execFailed(std::int32_t code, std::string message, std::string sql);
    static DatabaseError prepareFailed(std::int32_t code, std::string message, std::string sql);
    static DatabaseError bindFailed(std::int32_t code, std::string message);
    static DatabaseError stepFailed(std::int32_t code, std::string message);
    static DatabaseError fileDamaged(std::string path, std::string detail);
    static DatabaseError noDataForRow();

    Kind kind() const { return kind_; }
    // SQLite's result code (-1 for a closed connection); 0 for the kinds that carry none.
    std::int32_t code() const { return code_; }
    const std::string& message() const { return message_; }
    const std::string& sql() const { return sql_; }
    const std::string& path() const { return path_; }
    const std::string& detail() const { return detail_; }
    // The code for the kinds that carry one.
    std::optional<std::int32_t> sqliteCode() const;
    std::string description() const { return what(); }

private:
    DatabaseError(Kind kind, std::string text);
    Kind kind_;
    std::int32_t code_ = 0;
    std::string message_;
    std::string sql_;
    std::string path_;
    std::string detail_;
};

} // namespace quillon::index
