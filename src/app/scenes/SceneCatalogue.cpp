#include "app/scenes/SceneCatalogue.h"

#include "core/common/Log.h"

#include <QLayout>

namespace quillon::app {

const std::vector<SceneDeclaration>& SceneDeclaration::all() {
    using K = Kind;
    using R = Resizability;
    static const std::vector<SceneDeclaration> scenes = {
        {K::windowGroup, QStringLiteral("Quillon"), {}, QSize(1000, 620), {}, {}, R::platformDefault, true},
        {K::settings, {}, {}, {}, {}, {}, R::platformDefault, true},
        {K::singleWindow, QStringLiteral("Logging Palette"), QStringLiteral("log-selector"), QSize(1120, 760), {},
         QSize(1320, 860), R::automatic, true},
        {K::singleWindow, QStringLiteral("Transcript"), QStringLiteral("transcript-theater"), QSize(900, 560), {}, {},
         R::platformDefault, true},
        {K::singleWindow, QStringLiteral("Subject Review"), QStringLiteral("subject-review"), QSize(900, 560), {},
         QSize(1180, 720), R::platformDefault, true},
        {K::singleWindow, QStringLiteral("AI Log"), QStringLiteral("ai-log-theater"), {}, {}, QSize(760, 560),
         R::platformDefault, true},
        {K::singleWindow, QStringLiteral("Keyboard Shortcuts"), QStringLiteral("keyboard-shortcuts"), {}, {}, {},
         R::contentSize, false},
        {K::singleWindow, QStringLiteral("Playback Diagnostics"), QStringLiteral("playback-diagnostics"),
         QSize(560, 340), {}, QSize(680, 440), R::platformDefault, true},
        {K::singleWindow, QStringLiteral("Set Up Built-in AI"), QStringLiteral("builtin-ai-setup"), {}, {},
         QSize(620, 560), R::contentSize, true},
        {K::singleWindow, QString::fromUtf8("How Do I…"), QStringLiteral("tutorials"), {}, {}, QSize(980, 640),
         R::platformDefault, true},
        {K::singleWindow, QStringLiteral("Setup Check"), QStringLiteral("setup-check"), {}, {}, QSize(580, 560),
         R::platformDefault, true},
    };
    return scenes;
}

const SceneDeclaration* SceneDeclaration::find(const QString& identifier) {
    for (const auto& scene : all())
        if (!identifier.isEmpty() && scene.identifier == identifier) return &scene;
    return nullptr;
}

WindowScenes::WindowScenes(QObject* parent) : QObject(parent) {}

WindowScenes::~WindowScenes() {
    for (auto& [identifier, window] : open_) delete window.data();
}

void WindowScenes::setRootView(const QString& identifier, RootViewFactory factory) {
    factories_[identifier] = std::move(factory);
}

bool WindowScenes::hasRootView(const QString& identifier) const { return factories_.count(identifier) > 0; }

QWidget* WindowScenes::window(const QString& identifier) const {
    auto it = open_.find(identifier);
    return it == open_.end() ? nullptr : it->second.data();
}

QWidget* WindowScenes::openWindow(const QString& identifier) {
    const SceneDeclaration* scene = SceneDeclaration::find(identifier);
    if (!scene || scene->kind != SceneDeclaration::Kind::singleWindow) return nullptr;
    if (QWidget* existing = window(identifier)) {
        existing->show();
        existing->raise();
        existing->activateWindow();
        return existing;
    }
    auto factory = factories_.find(identifier);
    if (factory == factories_.end()) {
        core::log::info("[app] the window \"{}\" is not part of this build", identifier.toStdString());
        return nullptr;
    }
    QWidget* root = factory->second();
    root->setParent(nullptr);
    root->setWindowFlag(Qt::Window);
    root->setAttribute(Qt::WA_DeleteOnClose, false);
    root->setWindowTitle(scene->title);
    root->setObjectName(identifier);
    if (scene->minimumSize) root->setMinimumSize(*scene->minimumSize);
    if (scene->maximumSize) root->setMaximumSize(*scene->maximumSize);
    if (scene->resizability == SceneDeclaration::Resizability::contentSize) {
        if (root->layout()) root->layout()->setSizeConstraint(QLayout::SetFixedSize);
        else root->setFixedSize(root->sizeHint());
    }
    if (scene->defaultSize && scene->resizability != SceneDeclaration::Resizability::contentSize)
        root->resize(scene->defaultSize->expandedTo(root->minimumSize()));
    open_[identifier] = root;
    root->show();
    return root;
}

} // namespace quillon::app
