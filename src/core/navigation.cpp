#include "core/navigation.h"

#include "core/devlog.h"

namespace {

// Navigation has nowhere to go until the window installs its navigator: a
// request before that is written to the developer log, and that is all.
class NavigatorBeforeWindow : public Navigator
{
public:
    void push(const QString &screen) override { tooEarly(QStringLiteral("push ") + screen); }
    void replace(const QString &screen) override { tooEarly(QStringLiteral("replace ") + screen); }
    void replaceAll(const QString &screen) override { tooEarly(QStringLiteral("replace all with ") + screen); }
    void back() override { tooEarly(QStringLiteral("back")); }
    void pop() override { tooEarly(QStringLiteral("pop")); }
    void showPlainMessage(const PlainMessage &message) override
    {
        tooEarly(QStringLiteral("message ") + message.title + QStringLiteral(" - ") + message.message);
    }

private:
    static void tooEarly(const QString &what)
    {
        devlog::write(lcUi(), QStringLiteral("Navigation before the window exists: ") + what);
    }
};

NavigatorBeforeWindow g_beforeWindow;
Navigator *g_installed = nullptr;

} // namespace

Navigator &navigator()
{
    return g_installed ? *g_installed : g_beforeWindow;
}

void installNavigator(Navigator *navigator)
{
    g_installed = navigator;
}
