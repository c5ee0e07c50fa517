#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quillon::app {

// The application's scenes in registration order: the main window group, the settings window and the
// single auxiliary windows opened by identifier.
struct SceneDeclaration {
    enum class Kind { windowGroup, settings, singleWindow };
    enum class Resizability { platformDefault, automatic, contentSize };
    Kind kind = Kind::singleWindow;
    QString title;
    QString identifier; // empty for the main window group and the settings scene
    std::optional<QSize> minimumSize;
    std::optional<QSize> maximumSize; // absent: unbounded
    std::optional<QSize> defaultSize;
    Resizability resizability = Resizability::platformDefault;
    bool takesLibrary = true;

    static const std::vector<SceneDeclaration>& all();
    static const SceneDeclaration* find(const QString& identifier);
};

// Opens the single windows by identifier: at most one instance each; opening it again brings it
// forward. A scene whose root view this build does not have yet opens nothing.
class WindowScenes : public QObject {
    Q_OBJECT
public:
    using RootViewFactory = std::function<QWidget*()>;

    explicit WindowScenes(QObject* parent = nullptr);
    ~WindowScenes() override;

    void setRootView(const QString& identifier, RootViewFactory factory);
    bool hasRootView(const QString& identifier) const;
    // The open window, after creating or raising it; nullptr for an unknown or unavailable scene.
    QWidget* openWindow(const QString& identifier);
    QWidget* window(const QString& identifier) const;

private:
    std::map<QString, RootViewFactory> factories_;
    std::map<QString, QPointer<QWidget>> open_;
};

} // namespace quillon::app
