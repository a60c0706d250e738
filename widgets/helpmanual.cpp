/*
 * Maps help context numbers to pages of the manual in the help folder beside the executable and
 * opens them. HelpTopic looks the number up in a fixed table. ShowHelpTopic falls back to the
 * first page and checks that the page file exists. It then hands a file URL, with the anchor as
 * its fragment, to OpenWithDesktop, whose failure callback reports to the user.
 */
#include "widgets/helpmanual.h"

#include "engine/text/appdirs.h"
#include "widgets/windowroutines.h"

#include <QFileInfo>
#include <QUrl>
#include <QVariant>
#include <QWidget>

namespace {

// One row of the table: a context number and its "page.html#anchor" text.
struct HelpPlace {
    int context;
    const char* topic;
};

// Every help context the windows use, with its page and anchor in the
// manual's sources (help/pages).
constexpr HelpPlace HelpPlaces[] = {
    {101, "dialogs.html#about"},
    {201, "dialogs.html#options-general"},
    {202, "dialogs.html#options-edit"},
    {203, "dialogs.html#options-archive"},
    {204, "dialogs.html#options-script"},
    {205, "dialogs.html#options-unicode"},
    {211, "dialogs.html#mask"},
    {212, "dialogs.html#keyset"},
    {213, "dialogs.html#tools"},
    {214, "dialogs.html#pagereg"},
    {221, "dialogs.html#setup-macro"},
    {222, "dialogs.html#setup-filter"},
    {223, "dialogs.html#setup-regular"},
    {224, "dialogs.html#setup-plugin"},
    {302, "file.html#file"},
    {303, "macro.html#macro"},
    {304, "replace.html#replace"},
    {305, "filter.html#filter"},
    {306, "regular.html#regular"},
    {307, "script.html#script"},
    {308, "multi.html#multi"},
    {309, "datetime.html#datetime"},
    {310, "rename.html#rename"},
};

} // namespace

QString HelpFolder() {
    return ExeDir() + QStringLiteral("/help");
}

QString HelpIndexPath() {
    return HelpFolder() + QStringLiteral("/index.html");
}

// A linear scan where the first matching row wins; an unknown number gives an empty string.
QString HelpTopic(int context) {
    for (const HelpPlace& place : HelpPlaces) {
        if (place.context == context)
            return QString::fromLatin1(place.topic);
    }
    return QString();
}

int WindowHelpContext(const QWidget* window) {
    return window ? window->property("helpContext").toInt() : 0;
}

void ShowHelpTopic(int helpContext, QObject* context, const std::function<void(const QString&)>& report) {
    QString topic = HelpTopic(helpContext);
    if (topic.isEmpty())
        topic = QStringLiteral("index.html");
    // hash is -1 when the topic has no anchor; left(-1) then returns the whole topic, and no
    // fragment is set.
    const qsizetype hash = topic.indexOf(u'#');
    const QString path = HelpFolder() + u'/' + topic.left(hash);
    if (!QFileInfo(path).isFile()) {
        report(QStringLiteral("ヘルプファイルがありません。\n%1").arg(path));
        return;
    }
    QUrl url = QUrl::fromLocalFile(path);
    if (hash >= 0)
        url.setFragment(topic.mid(hash + 1));
    // The lambda holds copies of report and path because it may run after this function has
    // returned.
    OpenWithDesktop(url, context, [report, path] {
        report(QStringLiteral("ヘルプファイルを開くアプリケーションがありません。\n%1").arg(path));
    });
}
