#include "index/db/Database.h"

#include <sqlite3.h>

#include <system_error>

namespace quillon::index {

void Database::backupTo(const std::filesystem::path& target) {
    std::lock_guard guard(mutex_);
    sqlite3* source = openHandle("backup");
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        std::filesystem::remove(target.string() + suffix, ec);

    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(target.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection destination(raw);
    if (rc != SQLITE_OK)
        throw DatabaseError::openFailed(rc, raw ? errorMessage(raw) : std::string("(no handle)"));
    sqlite3_backup* backup = sqlite3_backup_init(destination.get(), "main", source, "main");
    if (!backup)
        throw DatabaseError::execFailed(sqlite3_errcode(destination.get()), errorMessage(destination.get()),
                                        "backup");
    const int stepped = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE) {
        const std::string message = errorMessage(destination.get());
        destination.reset();
        std::filesystem::remove(target, ec);
        throw DatabaseError::execFailed(stepped, message, "backup");
    }
}

} // namespace quillon::index
