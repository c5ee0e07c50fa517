#include "app/views/main/ProxyModeMenu.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelPreferences.h"
#include "app/shell/Riderazi.h"
#include "app/shell/SymbolIcons.h"

#include <QActionGroup>

namespace quillon::app {

using Property = LibraryViewModel::Property;

ProxyModeMenu::ProxyModeMenu(LibraryViewModel& library, QWidget* parent) : QMenu(parent), library_(library) {
    setObjectName("proxyModeMenu");
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    addSection("Proxy playback");
    preferProxy_ = addAction("Prefer proxy (smaller / faster)");
    preferProxy_->setObjectName("preferProxy");
    disableProxies_ = addAction("Disable proxies (always original)");
    disableProxies_->setObjectName("disableProxies");
    for (QAction* option : {preferProxy_, disableProxies_}) {
        option->setCheckable(true);
        group->addAction(option);
    }
    connect(preferProxy_, &QAction::triggered, this, [this] {
        library_.preferences().set(&LibraryState::proxyPlaybackMode, ProxyPlaybackMode::preferProxy);
    });
    connect(disableProxies_, &QAction::triggered, this, [this] {
        library_.preferences().set(&LibraryState::proxyPlaybackMode, ProxyPlaybackMode::disableProxies);
    });
    connect(&library_, &LibraryViewModel::changed, this, [this](Property property) {
        if (property == Property::proxyPlaybackMode) refresh();
    });
    refresh();
}

void ProxyModeMenu::refresh() {
    const bool proxy = library_.state().proxyPlaybackMode == ProxyPlaybackMode::preferProxy;
    preferProxy_->setChecked(proxy);
    disableProxies_->setChecked(!proxy);
    setTitle(proxy ? QStringLiteral("Proxy") : QStringLiteral("Originals"));
    setIcon(SymbolIcons::icon(proxy ? "cloud.fill" : "film.stack"));
    setProperty("symbol", proxy ? "cloud.fill" : "film.stack");
    labelColour_ = proxy ? QColor(Qt::cyan) : Riderazi::flare();
}

} // namespace quillon::app
