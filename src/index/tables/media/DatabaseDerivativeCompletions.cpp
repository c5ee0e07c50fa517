#include "index/tables/media/DatabaseDerivativeCompletions.h"

namespace quillon::index {

std::vector<DatabaseDerivativeCompletions::Row>
DatabaseDerivativeCompletions::derivativeCompletions(const std::vector<std::string>& paths) {
    Database::Access access(database_);
    std::vector<Row> out;
    if (!access.isOpen() || paths.empty()) return out;
    access.forEachIdChunk("SELECT path, kind, size, mtime, params_token, artifact_filename, completed_at "
                          "FROM derivative_completions WHERE path IN (",
                          ")", {}, paths, 500, [&out](const Statement& row) {
                              if (row.isNull(0) || row.isNull(1)) return;
                              out.push_back({row.text(0), row.text(1), row.int64(2), row.real(3), row.text(4),
                                             row.text(5), row.real(6)});
                          });
    return out;
}

} // namespace quillon::index
