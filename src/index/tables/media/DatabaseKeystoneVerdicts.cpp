#include "index/tables/media/DatabaseKeystoneVerdicts.h"

namespace quillon::index {

void DatabaseKeystoneVerdicts::recordKeystoneVerdict(const std::string& contentKey, const std::string& paramsToken,
                                                     const core::KeystoneVerdict& verdict,
                                                     std::optional<double> bitsPerSecond,
                                                     core::KeystoneCostClass costClass,
                                                     std::optional<core::UnixTime> decidedAt) {
    Database::Access access(database_);
    if (!access.isOpen() || contentKey.empty()) return;
    Statement statement = access.prepare(
        "INSERT INTO keystone_verdicts (content_key, params_token, subtype, standing, cut_count, "
        "cuts_per_minute, speech_coverage, duration_ms, bits_per_second, cost_class, confidence, evidence, "
        "decided_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(content_key, params_token) DO UPDATE SET subtype = excluded.subtype, "
        "standing = excluded.standing, cut_count = excluded.cut_count, "
        "cuts_per_minute = excluded.cuts_per_minute, speech_coverage = excluded.speech_coverage, "
        "duration_ms = excluded.duration_ms, bits_per_second = excluded.bits_per_second, "
        "cost_class = excluded.cost_class, confidence = excluded.confidence, evidence = excluded.evidence, "
        "decided_at = excluded.decided_at");
    statement.bindText(1, contentKey);
    statement.bindText(2, paramsToken);
    statement.bindText(3, core::toString(verdict.subtype));
    statement.bindText(4, core::toString(verdict.standing));
    statement.bindInt64(5, verdict.cutCount);
    statement.bindDouble(6, verdict.cutsPerMinute);
    statement.bindOptionalDouble(7, verdict.speechCoverage);
    statement.bindInt64(8, verdict.durationMs);
    statement.bindOptionalDouble(9, bitsPerSecond);
    statement.bindText(10, core::toString(costClass));
    statement.bindDouble(11, verdict.confidence);
    statement.bindText(12, verdict.evidence);
    statement.bindDouble(13, decidedAt ? core::unixSeconds(*decidedAt) : database_.nowSeconds());
    statement.stepDone();
    access.changed(TableGroup::media);
}

std::unordered_map<std::string, KeystoneVerdictRow>
DatabaseKeystoneVerdicts::keystoneVerdicts(const std::string& paramsToken) {
    std::unordered_map<std::string, KeystoneVerdictRow> out;
    try {
        Database::Access access(database_);
        if (!access.isOpen()) return out;
        Statement statement = access.prepare(
            "SELECT content_key, params_token, subtype, standing, cut_count, cuts_per_minute, speech_coverage, "
            "duration_ms, bits_per_second, cost_class, confidence, evidence, decided_at FROM keystone_verdicts "
            "WHERE params_token = ?");
        statement.bindText(1, paramsToken);
        while (statement.step()) {
            if (statement.isNull(0)) continue;
            KeystoneVerdictRow row;
            row.contentKey = statement.text(0);
            row.paramsToken = statement.text(1);
            row.verdict.subtype = core::keystoneSubtypeFromString(statement.text(2))
                                      .value_or(core::KeystoneSubtype::continuousTakeUnclassified);
            row.verdict.standing =
                core::keystoneStandingFromString(statement.text(3)).value_or(core::KeystoneStanding::candidate);
            row.verdict.cutCount = statement.int64(4);
            row.verdict.cutsPerMinute = statement.real(5);
            row.verdict.speechCoverage = statement.optionalReal(6);
            row.verdict.durationMs = statement.int64(7);
            row.bitsPerSecond = statement.optionalReal(8);
            row.costClass =
                core::keystoneCostClassFromString(statement.text(9)).value_or(core::KeystoneCostClass::unknown);
            row.verdict.confidence = statement.real(10);
            row.verdict.evidence = statement.text(11);
            row.decidedAt = core::unixTime(statement.real(12));
            out.insert_or_assign(row.contentKey, std::move(row));
        }
    } catch (const std::exception&) {
        out.clear();
    }
    return out;
}

std::int64_t DatabaseKeystoneVerdicts::keystoneVerdictCount() {
    return database_.queryInt("SELECT COUNT(*) FROM keystone_verdicts").value_or(0);
}

} // namespace quillon::index
