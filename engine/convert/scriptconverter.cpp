#include "engine/convert/scriptconverter.h"

#include "engine/convert/regexrecord.h"
#include "engine/worklist/worklist.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <vector>

namespace {

// a + b and a * b, at most `most`.
std::uint64_t sum(std::uint64_t a, std::uint64_t b, std::uint64_t most) {
    return a > most || b > most - a ? most : a + b;
}
std::uint64_t product(std::uint64_t a, std::uint64_t b, std::uint64_t most) {
    return a != 0 && b > most / a ? most : a * b;
}

// What a run over `names` names may spend beyond the host's limits:
// perName * names + perPair * names * names, at most `most`.
std::uint64_t allowance(std::uint64_t perName, std::uint64_t perPair, std::uint64_t names,
                        std::uint64_t most) {
    return sum(product(perName, names, most), product(product(perPair, names, most), names, most), most);
}

// For one run: raises the host's step budget and time limit by the
// allowances for the names, and lets the caller stop the run; puts all of it
// back afterwards.
class BatchLimits {
public:
    BatchLimits(ScriptHost& host, std::size_t names, const std::function<bool()>& cancel)
        : host_(host)
        , steps_(host.stepBudget())
        , time_(host.timeLimit()) {
        using std::chrono::milliseconds;
        using std::chrono::nanoseconds;
        const auto count = static_cast<std::uint64_t>(names);
        const std::uint64_t maxSteps = UINT64_MAX - 1;
        host.setStepBudget(sum(steps_,
                               allowance(ScriptConverter::BatchStepsPerName,
                                         ScriptConverter::BatchStepsPerPair, count, maxSteps),
                               maxSteps));
        const auto maxTime = static_cast<std::uint64_t>(milliseconds::max().count());
        const std::uint64_t extraTime =
            allowance(static_cast<std::uint64_t>(nanoseconds(ScriptConverter::BatchTimePerName).count()),
                      static_cast<std::uint64_t>(ScriptConverter::BatchTimePerPair.count()), count,
                      UINT64_MAX) /
            static_cast<std::uint64_t>(nanoseconds(milliseconds(1)).count());
        host.setTimeLimit(milliseconds(
            static_cast<std::int64_t>(sum(static_cast<std::uint64_t>(time_.count()), extraTime, maxTime))));
        host.setInterrupt(cancel);
    }
    ~BatchLimits() {
        host_.setInterrupt({});
        host_.setStepBudget(steps_);
        host_.setTimeLimit(time_);
    }
    BatchLimits(const BatchLimits&) = delete;
    BatchLimits& operator=(const BatchLimits&) = delete;

private:
    ScriptHost& host_;
    std::uint64_t steps_;
    std::chrono::milliseconds time_;
};

// The function name of a script whose line breaks and tabs became blanks:
// the first word after the first "Function" that blanks and, after optional
// blanks, an opening parenthesis follow.
constexpr char16_t functionHeader[] = u"s/^.*?Function[ ]+([^ ]+)[ ]*\\(.+$/\\1/";

QString fromU16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string_view u16View(QStringView text) {
    return std::u16string_view(text.utf16(), static_cast<std::size_t>(text.size()));
}

std::u16string toU16(QStringView text) {
    return std::u16string(u16View(text));
}

// The dot before the extension where the part depends on it, else -1.
qsizetype partDot(const QString& name, NamePart part) {
    return part == NamePart::Whole ? -1 : extensionDot(name);
}

// namePart of the name (dot from partDot), in the name's own text.
std::u16string_view partView(const QString& name, NamePart part, qsizetype dot) {
    switch (part) {
    case NamePart::Base:
        return u16View(dot < 0 ? QStringView(name) : QStringView(name).left(dot));
    case NamePart::Extension:
        return dot < 0 ? std::u16string_view() : u16View(QStringView(name).mid(dot + 1));
    case NamePart::Whole:
        break;
    }
    return u16View(name);
}

// The texts one after another in `out`, which is handed back. While the
// caller does not keep what it got, out is the only holder of its buffer
// and the next name is written into the same memory; a caller that keeps a
// name keeps it whole, as out then detaches before it is written again.
QString joined(QString& out, std::initializer_list<QStringView> texts) {
    qsizetype size = 0;
    for (QStringView text : texts)
        size += text.size();
    out.resize(size);
    QChar* at = out.data();
    for (QStringView text : texts)
        at = std::copy(text.begin(), text.end(), at);
    return out;
}

// replaceNamePart with the script's result (dot from partDot), made in out.
QString withPart(QString& out, const QString& name, NamePart part, qsizetype dot,
                 std::u16string_view converted) {
    const QStringView text(converted.data(), static_cast<qsizetype>(converted.size()));
    switch (part) {
    case NamePart::Base:
        return joined(out, {text, dot < 0 ? QStringView() : QStringView(name).mid(dot)});
    case NamePart::Extension: {
        const QStringView base = dot < 0 ? QStringView(name) : QStringView(name).left(dot);
        if (text.isEmpty())
            return joined(out, {base});
        return joined(out, {base, u".", text});
    }
    case NamePart::Whole:
        break;
    }
    return joined(out, {text});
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
    const qsizetype dot = partDot(name, target_);
    std::vector<ScriptValue> arguments;
    arguments.reserve(2);
    arguments.emplace_back(std::u16string(partView(name, target_, dot)));
    if (pathMode_ != ScriptNoPath)
        arguments.emplace_back(toU16(argumentPath(index)));
    try {
        const ScriptValue result = host_.Run(function_, std::move(arguments));
        if (!result.isArray())
            return withPart(nameBuffer_, name, target_, dot, result.text());
        if (!result.items().empty())
            return withPart(nameBuffer_, name, target_, dot, result.items().front());
    } catch (const ScriptException& e) {
        lastError_ = e.error();
        if (stopOnFailure_ || e.error().Number == ScriptError::StepBudgetExceeded)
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
    std::vector<ScriptValue> arguments;
    arguments.reserve(2);
    arguments.emplace_back(std::vector<std::u16string>{toU16(namePart(name, target_))});
    if (pathMode_ != ScriptNoPath)
        arguments.emplace_back(std::vector<std::u16string>{toU16(argumentPath(index))});
    try {
        const ScriptValue result = host_.Run(function_, std::move(arguments));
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

    // The arrays of the names and the paths: the checked entries in list order, each made
    // as the script's string is.
    std::vector<int> entries;
    for (int i = 0; i < work_.count(); ++i) {
        if (work_.at(i).state == WorkStateChecked)
            entries.push_back(i);
    }
    const std::size_t checked = entries.size();
    // Each element is copied into the script's string straight from the text held here.
    QString held;
    std::vector<ScriptArraySource> arguments;
    arguments.reserve(2);
    arguments.push_back({checked, [&](std::size_t k) {
                             held = work_.peekCurrentName(entries[k]);
                             return partView(held, target_, partDot(held, target_));
                         }});
    if (pathMode_ != ScriptNoPath)
        arguments.push_back({checked, [&](std::size_t k) {
                                 held = argumentPath(entries[k]);
                                 return u16View(held);
                             }});

    bool enough = false;
    try {
        const BatchLimits limits(host_, checked, cancel_);
        host_.RunArrays(function_, arguments, [&](ScriptItems& items) {
            // Every checked entry needs its element; with too few nothing changes.
            if (items.size() < checked)
                return;
            enough = true;
            // The level converts the checked entries in the order they were handed to the
            // script: the k-th call takes the k-th element.
            std::size_t k = 0;
            work_.WorkAppendLevel([&](int i) {
                const QString name = work_.peekCurrentName(i);
                return withPart(nameBuffer_, name, target_, partDot(name, target_), items.text(k++));
            });
        });
    } catch (const ScriptException& e) {
        if (e.error().Number == ScriptError::RunCancelled)
            return QString::fromUtf16(ScriptStatusCancelled);
        lastError_ = e.error();
        return QString::fromUtf16(ScriptStatusScriptError);
    } catch (const std::exception&) {
        return QString::fromUtf16(ScriptStatusOtherError);
    }
    return enough ? QString() : QString::fromUtf16(ScriptStatusBadResult);
}
