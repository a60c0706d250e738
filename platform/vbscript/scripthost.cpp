#include "platform/vbscript/scripthost.h"

#include "platform/vbscript/interpreter.h"
#include "platform/vbscript/textutil.h"

#include <new>
#include <string>
#include <utility>

namespace {

std::u16string lineText(const std::u16string& source, int line) {
    if (line < 1)
        return {};
    std::size_t start = 0;
    for (int l = 1; l < line; ++l) {
        const std::size_t nl = source.find_first_of(u"\r\n", start);
        if (nl == std::u16string::npos)
            return {};
        start = nl + (source[nl] == u'\r' && nl + 1 < source.size() && source[nl + 1] == u'\n' ? 2 : 1);
    }
    const std::size_t end = source.find_first_of(u"\r\n", start);
    return source.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

vbs::Value toValue(ScriptValue&& v) {
    switch (v.kind()) {
    case ScriptValue::Kind::String:
        return vbs::Value::str(v.takeText());
    case ScriptValue::Kind::Array: {
        std::vector<std::u16string> texts = v.takeItems();
        std::vector<vbs::Value> items;
        items.reserve(texts.size());
        for (auto& s : texts)
            items.push_back(vbs::Value::str(std::move(s)));
        return vbs::Value::array(vbs::ArrayObj::vector(std::move(items)));
    }
    default:
        return vbs::Value();
    }
}

// The text of a returned value.
std::u16string itemText(vbs::Engine& engine, const vbs::Value& v) {
    if (v.isString())
        return std::u16string(v.rawStr());
    if (v.isNull() || v.isEmpty())
        return {};
    if (v.isArray())
        vbs::raise(vbs::errTypeMismatch);
    return vbs::toStr(vbs::deref(engine, v));
}

} // namespace

ScriptValue::ScriptValue(std::u16string text)
    : m_kind(Kind::String)
    , m_text(std::move(text)) {}

ScriptValue::ScriptValue(std::vector<std::u16string> items)
    : m_kind(Kind::Array)
    , m_items(std::move(items)) {}

ScriptException::ScriptException(ScriptError error)
    : std::runtime_error(vbs::toUtf8(error.Description))
    , m_error(std::move(error)) {}

ScriptHost::ScriptHost()
    : m_engine(std::make_unique<vbs::Interpreter>()) {
    m_engine->budget = DefaultStepBudget;
    m_engine->timeLimit = DefaultTimeLimit;
    m_engine->memoryLimit = DefaultMemoryLimit;
}

ScriptHost::~ScriptHost() = default;

namespace {

ScriptError makeError(const vbs::VbError& e, const std::u16string& source) {
    ScriptError error;
    error.Number = e.number;
    error.Line = e.line < 0 ? 0 : e.line;
    error.Column = e.column;
    error.Description = e.description.empty() ? std::u16string(vbs::errorText(e.number)) : e.description;
    if (!e.name.empty())
        error.Description += u": '" + e.name + u"'";
    error.isCompileError = vbs::isCompileError(e.number);
    error.Source = e.source.empty()
                       ? std::u16string(error.isCompileError ? u"Microsoft VBScript コンパイル エラー"
                                                             : u"Microsoft VBScript 実行時エラー")
                       : e.source;
    error.Text = lineText(source, error.Line);
    return error;
}

vbs::VbError outOfMemory() {
    vbs::VbError e;
    e.number = vbs::errOutOfMemory;
    e.line = 0;
    return e;
}

} // namespace

template <typename Call> auto ScriptHost::reported(Call&& call) -> decltype(call()) {
    m_error = ScriptError();
    try {
        return call();
    } catch (const vbs::VbError& e) {
        m_error = makeError(e, m_source);
        throw ScriptException(m_error);
    } catch (const std::bad_alloc&) {
        m_error = makeError(outOfMemory(), m_source);
        throw ScriptException(m_error);
    }
}

void ScriptHost::AddCode(const std::u16string& code) {
    reported([&] {
        m_source = code;
        m_engine->addCode(code);
    });
}

ScriptValue ScriptHost::Run(const std::u16string& name, const std::vector<ScriptValue>& args) {
    return Run(name, std::vector<ScriptValue>(args));
}

std::size_t ScriptItems::size() const {
    return m_array.data.size();
}

std::u16string_view ScriptItems::text(std::size_t index) {
    // Read afresh each time: reading an object's default property runs script code.
    if (index >= m_array.data.size())
        vbs::raise(vbs::errSubscript);
    vbs::Value& v = m_array.data[index];
    if (v.isString())
        return v.rawStr();
    m_scratch = itemText(m_engine, v);
    return m_scratch;
}

template <typename Build> vbs::Value ScriptHost::runWith(const std::u16string& name, Build&& build) {
    // The arguments go as soon as the run ends, so that a result made of them is the
    // result's alone.
    struct Arguments {
        std::vector<vbs::Value>& values;
        ~Arguments() { values.clear(); }
    } arguments{m_arguments};
    build(m_arguments);
    return m_engine->run(name, m_arguments.data(), static_cast<int>(m_arguments.size()));
}

ScriptValue ScriptHost::Run(const std::u16string& name, std::vector<ScriptValue>&& args) {
    return reported([&] {
        vbs::Value result = runWith(name, [&](std::vector<vbs::Value>& values) {
            for (auto& a : args)
                values.push_back(toValue(std::move(a)));
        });
        if (result.isArray()) {
            const vbs::ArrayObj* array = result.rawArray();
            std::vector<std::u16string> items;
            items.reserve(array->data.size());
            for (const auto& v : array->data)
                items.push_back(itemText(*m_engine, v));
            return ScriptValue(std::move(items));
        }
        if (result.isEmpty() || result.isNull())
            return ScriptValue();
        return ScriptValue(itemText(*m_engine, result));
    });
}

bool ScriptHost::RunArrays(const std::u16string& name, const std::vector<ScriptArraySource>& args,
                           const std::function<void(ScriptItems&)>& receive) {
    return reported([&] {
        const vbs::Value result = runWith(name, [&](std::vector<vbs::Value>& values) {
            for (const ScriptArraySource& source : args) {
                std::vector<vbs::Value> items;
                items.reserve(source.count);
                for (std::size_t i = 0; i < source.count; ++i)
                    items.push_back(vbs::Value::str(source.item(i)));
                values.push_back(vbs::Value::array(vbs::ArrayObj::vector(std::move(items))));
            }
        });
        if (!result.isArray())
            return false;
        ScriptItems items(*m_engine, *result.rawArray());
        receive(items);
        return true;
    });
}

const ScriptError& ScriptHost::Error() const {
    return m_error;
}

bool ScriptHost::UseSafeSubset() const {
    return m_engine->safeSubset;
}

void ScriptHost::setUseSafeSubset(bool on) {
    m_engine->safeSubset = on;
}

std::uint64_t ScriptHost::stepBudget() const {
    return m_engine->budget;
}

void ScriptHost::setStepBudget(std::uint64_t steps) {
    m_engine->budget = steps;
}

std::chrono::milliseconds ScriptHost::timeLimit() const {
    return m_engine->timeLimit;
}

void ScriptHost::setTimeLimit(std::chrono::milliseconds limit) {
    m_engine->timeLimit = limit;
}

void ScriptHost::setTicks(Ticks ticks) {
    m_engine->ticks = std::move(ticks);
}

std::size_t ScriptHost::memoryLimit() const {
    return m_engine->memoryLimit;
}

void ScriptHost::setMemoryLimit(std::size_t bytes) {
    m_engine->memoryLimit = bytes;
}

void ScriptHost::setInterrupt(Interrupt interrupt) {
    m_engine->interrupt = std::move(interrupt);
}

void ScriptHost::setClock(Clock clock) {
    m_engine->clock = std::move(clock);
}
