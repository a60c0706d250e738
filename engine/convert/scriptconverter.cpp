#include "engine/convert/scriptconverter.h"

#include "engine/convert/regexrecord.h"
#include "engine/worklist/worklist.h"

#include <exception>
#include <vector>

namespace {

// The function name of a script whose line breaks and tabs became blanks:
// the first word after the first "Function" that blanks and, after optional
// blanks, an opening parenthesis follow.
constexpr char16_t functionHeader[] = u"s/^.*?Function[ ]+([^ ]+)[ ]*\\(.+$/\\1/";

QString fromU16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string toU16(QStringView text) {
    return std::u16string(text.utf16(), static_cast<std::size_t>(text.size()));
}

// namePart of the name, as the script engine's text, in one copy.
std::u16string partText(const QString& name, NamePart part) {
    const qsizetype dot = part == NamePart::Whole ? -1 : extensionDot(name);
    switch (part) {
    case NamePart::Base:
        return toU16(dot < 0 ? QStringView(name) : QStringView(name).left(dot));
    case NamePart::Extension:
        return dot < 0 ? std::u16string() : toU16(QStringView(name).mid(dot + 1));
    case NamePart::Whole:
        break;
    }
    return toU16(QStringView(name));
}

// replaceNamePart with the script's result, made in one text.
QString withPart(const QString& name, NamePart part, const std::u16string& converted) {
    const QStringView text(converted.data(), static_cast<qsizetype>(converted.size()));
    const qsizetype dot = part == NamePart::Whole ? -1 : extensionDot(name);
    QString result;
    switch (part) {
    case NamePart::Base: {
        const QStringView extension = dot < 0 ? QStringView() : QStringView(name).mid(dot);
        result.reserve(text.size() + extension.size());
        return result.append(text).append(extension);
    }
    case NamePart::Extension: {
        const QStringView base = dot < 0 ? QStringView(name) : QStringView(name).left(dot);
        if (text.isEmpty())
            return base.toString();
        result.reserve(base.size() + 1 + text.size());
        return result.append(base).append(u'.').append(text);
    }
    case NamePart::Whole:
        break;
    }
    return text.toString();
}

} // namespace

ScriptConverter::ScriptConverter(WorkListState& work, ScriptHost& host)
    : work_(work)
    , host_(host) {}

QString ScriptConverter::ScriptFunctionName(const QString& script) {
    QString flat = script;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : flat) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    }
    RegexRecord record;
    const char16_t* start = utf16Units(flat);
    if (record.substitute(functionHeader, start, start + flat.size()) <= 0)
        return QString();
    return QString::fromUtf16(record.get()->output, record.get()->outputEnd - record.get()->output);
}

bool ScriptConverter::ScriptSet(const ScriptOptions& options, const QString& script) {
    target_ = options.target;
    batch_ = options.batch;
    pathMode_ = options.pathMode;
    lastError_ = ScriptError();

    functionName_ = ScriptFunctionName(script);
    function_ = toU16(QStringView(functionName_));
    if (functionName_.isEmpty())
        return true;
    try {
        host_.AddCode(toU16(script));
    } catch (const ScriptException& e) {
        // An earlier function of the same name must not run in place of
        // this one.
        lastError_ = e.error();
        functionName_.clear();
        function_.clear();
        return false;
    }
    return true;
}

QString ScriptConverter::argumentPath(int index) const {
    const QString& path = work_.at(index).path;
    return pathMode_ == ScriptFolderPath ? ParentDir(path) : path;
}

QString ScriptConverter::ScriptConvert(int index, const QString&, bool) {
    if (index < 0) {
        lastError_ = ScriptError();
        return QString();
    }
    if (index >= work_.count())
        return QString();
    const QString name = work_.peekCurrentName(index);
    if (functionName_.isEmpty())
        return name;
    // Every entry is tried with a budget of its own: a function that runs
    // away on one name may well end on the next.
    std::vector<ScriptValue> arguments{ScriptValue(partText(name, target_))};
    if (pathMode_ != ScriptNoPath)
        arguments.emplace_back(toU16(argumentPath(index)));
    try {
        const ScriptValue result = host_.Run(function_, arguments);
        if (!result.isArray())
            return withPart(name, target_, result.text());
        if (!result.items().empty())
            return withPart(name, target_, result.items().front());
    } catch (const ScriptException& e) {
        lastError_ = e.error();
        if (stopOnFailure_)
            throw;
        return QString::fromUtf16(ScriptFailedName);
    } catch (const std::exception&) {
        if (stopOnFailure_)
            throw ScriptException(ScriptError());
        return QString::fromUtf16(ScriptFailedName);
    }
    // An empty array gives no name.
    if (stopOnFailure_)
        throw ScriptException(ScriptError());
    return QString::fromUtf16(ScriptFailedName);
}

QString ScriptConverter::ScriptConvertArray(int index) {
    if (index < 0) {
        batchMode_ = index;
        if (index == ConvertResetRun)
            lastError_ = ScriptError();
        return QString();
    }
    if (batchMode_ == ConvertResetPreview)
        return previewName(index);
    return runBatch();
}

QString ScriptConverter::previewName(int index) {
    if (index >= work_.count())
        return QString();
    const QString& name = work_.currentName(index);
    if (functionName_.isEmpty())
        return name;
    std::vector<ScriptValue> arguments{
        ScriptValue(std::vector<std::u16string>{toU16(namePart(name, target_))})};
    if (pathMode_ != ScriptNoPath)
        arguments.emplace_back(std::vector<std::u16string>{toU16(argumentPath(index))});
    try {
        const ScriptValue result = host_.Run(function_, arguments);
        if (!result.isArray())
            return name;
        if (result.items().empty())
            return QString();
        return replaceNamePart(name, target_, fromU16(result.items().front()));
    } catch (const ScriptException& e) {
        lastError_ = e.error();
        return QString();
    } catch (const std::exception&) {
        return QString();
    }
}

QString ScriptConverter::runBatch() {
    if (functionName_.isEmpty())
        return QString::fromUtf16(ScriptStatusNoFunction);

    std::vector<int> checked;
    std::vector<std::u16string> parts;
    std::vector<std::u16string> paths;
    for (int i = 0; i < work_.count(); ++i) {
        if (work_.at(i).state != WorkStateChecked)
            continue;
        checked.push_back(i);
        parts.push_back(partText(work_.currentName(i), target_));
        if (pathMode_ != ScriptNoPath)
            paths.push_back(toU16(argumentPath(i)));
    }
    std::vector<ScriptValue> arguments{ScriptValue(std::move(parts))};
    if (pathMode_ != ScriptNoPath)
        arguments.emplace_back(std::move(paths));

    ScriptValue result;
    try {
        result = host_.Run(function_, arguments);
    } catch (const ScriptException& e) {
        lastError_ = e.error();
        return QString::fromUtf16(ScriptStatusScriptError);
    } catch (const std::exception&) {
        return QString::fromUtf16(ScriptStatusOtherError);
    }
    // Every checked entry needs its element; with too few nothing changes.
    if (!result.isArray() || result.items().size() < checked.size())
        return QString::fromUtf16(ScriptStatusBadResult);

    std::vector<QString> names(static_cast<std::size_t>(work_.count()));
    for (std::size_t k = 0; k < checked.size(); ++k) {
        const int i = checked[k];
        names[static_cast<std::size_t>(i)] = withPart(work_.currentName(i), target_, result.items()[k]);
    }
    work_.WorkAppendLevel([&names](int i) { return std::move(names[static_cast<std::size_t>(i)]); });
    return QString();
}
