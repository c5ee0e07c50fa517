#include "core/recyclebin/BinActionReadiness.h"

#include "core/recyclebin/BinIdentity.h"

#include <fmt/format.h>

#include <array>

namespace quillon::core {
namespace {

// Decimal units up to GB: whole KB, one decimal for MB, two for GB, trailing zeros dropped.
std::string bytes(std::int64_t count) {
    if (count > -1000 && count < 1000) return fmt::format("{} {}", count, count == 1 ? "byte" : "bytes");
    struct Unit {
        const char* name;
        double size;
        int decimals;
    };
    static constexpr std::array<Unit, 3> kUnits{{{"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}}};
    const double value = static_cast<double>(count);
    const Unit* unit = &kUnits[0];
    for (const auto& u : kUnits)
        if (value >= u.size || value <= -u.size) unit = &u;
    // A value that rounds up to the next unit is shown in that unit.
    std::string text = fmt::format("{:.{}f}", value / unit->size, unit->decimals);
    if (unit != &kUnits.back() && (text == "1000" || text == "1000.0")) {
        ++unit;
        text = fmt::format("{:.{}f}", value / unit->size, unit->decimals);
    }
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text + " " + unit->name;
}

std::string parentFolder(const std::string& path) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    const std::size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos) return std::string();
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The name of the volume that holds `path`: the boot disk is "This Mac", any other volume its label or
// mount folder name.
std::string volumeLabel(const std::string& path, VolumeLocator& volumes) {
    const auto volume = volumes.volumeFor(path);
    if (!volume || volume->isBoot) return "This Mac";
    const std::string name = volume->name();
    return name.empty() || name == "/" ? std::string("This Mac") : name;
}

} // namespace

std::string BinActionReadiness::message(const std::string& path,
                                        const std::optional<std::string>& destination,
                                        VolumeLocator& volumes) const {
    const std::string name = BinIdentity::lastPathComponent(path);
    switch (kind) {
    case Kind::ready:
        return "Ready";
    case Kind::blockedIdentityChanged:
        return path + " changed since you binned it \xE2\x80\x94 " + text +
               ". This is not the file you binned, " +
               "so Quillon won't touch it. Restore this row and bin the current file if " + "you meant to.";
    case Kind::blockedInsufficientSpace:
        return destination.value_or(parentFolder(path)) + " has " + bytes(free) + " free and " + name +
               " needs " + bytes(needed) + ". Free some space, or choose a delete folder " +
               "on the same drive as the clip (that move is a rename and needs no space).";
    case Kind::blockedUnknown:
        return path + ": " + text;
    case Kind::blockedVolumeOffline:
        return volumeLabel(path, volumes) + " isn't connected \xE2\x80\x94 " + name +
               " is on it. Reconnect the drive and try again.";
    case Kind::blockedFileMissing:
        return "There's nothing at " + path + " anymore. Something outside Quillon moved or " +
               "deleted it \xE2\x80\x94 restore it there, or remove this row from the bin.";
    case Kind::blockedReadOnly:
        return parentFolder(path) + " is read-only, so " + name + " can't be moved out of it. Check the " +
               "volume's sharing permissions, or unlock the disk.";
    case Kind::blockedLocked:
        return path + " is locked. Uncheck 'Locked' in Finder's Get Info, or run " +
               "`chflags nouchg` on it, then try again.";
    case Kind::blockedDestinationUnwritable:
        return "Quillon can't create or write " + destination.value_or("the delete folder") +
               ". Pick a different delete folder " + "with \xE2\x80\x9C" + "Choose Folder\xE2\x80\xA6" +
               "\xE2\x80\x9D.";
    }
    return "Ready";
}

} // namespace quillon::core
