#include "index/db/DatabaseError.h"

#include <utility>

namespace quillon::index {
namespace {

constexpr const char* kEmDashSeparator = " \xE2\x80\x94 ";

std::string coded(const char* what, std::int32_t code, const std::string& message) {
    return std::string("sqlite ") + what + " failed (" + std::to_string(code) + "): " + message;
}

} // namespace

DatabaseError::DatabaseError(Kind kind, std::string text)
    : Error(kDomain, static_cast<int>(kind), text), kind_(kind) {}

DatabaseError DatabaseError::openFailed(std::int32_t code, std::string message) {
    DatabaseError e(Kind::openFailed, coded("open", code, message));
    e.code_ = code;
    e.message_ = std::move(message);
    return e;
}

DatabaseError DatabaseError::execFailed(std::int32_t code, std::string message, std::string sql) {
    DatabaseError e(Kind::execFailed, coded("exec", code, message) + kEmDashSeparator + sql);
    e.code_ = code;
    e.message_ = std::move(message);
    e.sql_ = std::move(sql);
    return e;
}

DatabaseError DatabaseError::prepareFailed(std::int32_t code, std::string message, std::string sql) {
    DatabaseError e(Kind::prepareFailed, coded("prepare", code, message) + kEmDashSeparator + sql);
    e.code_ = code;
    e.message_ = std::move(message);
    e.sql_ = std::move(sql);
    return e;
}

DatabaseError DatabaseError::bindFailed(std::int32_t code, std::string message) {
    DatabaseError e(Kind::bindFailed, coded("bind", code, message));
    e.code_ = code;
    e.message_ = std::move(message);
    return e;
}

DatabaseError DatabaseError::stepFailed(std::int32_t code, std::string message) {
    DatabaseError e(Kind::stepFailed, coded("step", code, message));
    e.code_ = code;
    e.message_ = std::move(message);
    return e;
}

DatabaseError DatabaseError::fileDamaged(std::string path, std::string detail) {
    DatabaseError e(Kind::fileDamaged, "index file damaged at " + path + ": " + detail);
    e.path_ = std::move(path);
    e.detail_ = std::move(detail);
    return e;
}

DatabaseError DatabaseError::noDataForRow() {
    return DatabaseError(Kind::noDataForRow, "expected row, got none");
}

std::optional<std::int32_t> DatabaseError::sqliteCode() const {
    switch (kind_) {
    case Kind::openFailed:
    case Kind::execFailed:
    case Kind::prepareFailed:
    case Kind::bindFailed:
    case Kind::stepFailed:
        return code_;
    case Kind::fileDamaged:
    case Kind::noDataForRow:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace quillon::index
