#pragma once

#include "app/views/logging/ProfileFieldRow.h"
#include "core/common/AssetID.h"

#include <QObject>

#include <map>
#include <string>

namespace quillon::app {

class LibraryViewModel;

// The subject row's hooks shared by the log card and the log inspector: name suggestions over the
// known subjects of the field's kinds, and unlinking a confirmed subject from the selection targets
// of the shown clip. `confirmed` maps lower-cased names to entity ids and is read at the click;
// replies after `owner` is gone are dropped.
class SubjectRowHooks {
public:
    static void attach(ProfileFieldRow::Inputs& inputs, LibraryViewModel& model, QObject* owner,
                       const std::map<std::string, std::string>& confirmed, const core::AssetID& shownClip);
};

} // namespace quillon::app
