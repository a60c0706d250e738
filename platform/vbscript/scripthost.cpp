#include "platform/vbscript/scripthost.h"

#include <string>

namespace vbs {
class Engine {
public:
    ScriptError error;
    bool safe = false;
    std::uint64_t budget = ScriptHost::DefaultStepBudget;
    ScriptHost::Clock clock;
};
} // namespace vbs

namespace {
std::string toUtf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? char(c) : '?';
    return out;
}
} // namespace

ScriptValue::ScriptValue(std::u16string text)
    : m_kind(Kind::String)
    , m_text(std::move(text)) {}

ScriptValue::ScriptValue(std::vector<std::u16string> items)
    : m_kind(Kind::Array)
    , m_items(std::move(items)) {}

ScriptException::ScriptException(ScriptError error)
    : std::runtime_error(toUtf8(error.Description))
    , m_error(std::move(error)) {}

ScriptHost::ScriptHost()
    : m_engine(std::make_unique<vbs::Engine>()) {}

ScriptHost::~ScriptHost() = default;

void ScriptHost::AddCode(const std::u16string&) {}

ScriptValue ScriptHost::Run(const std::u16string&, const std::vector<ScriptValue>&) {
    ScriptError e;
    e.Number = 35;
    e.Description = u"Sub or Function not defined";
    m_engine->error = e;
    throw ScriptException(e);
}

const ScriptError& ScriptHost::Error() const {
    return m_engine->error;
}

bool ScriptHost::UseSafeSubset() const {
    return m_engine->safe;
}

void ScriptHost::setUseSafeSubset(bool on) {
    m_engine->safe = on;
}

std::uint64_t ScriptHost::stepBudget() const {
    return m_engine->budget;
}

void ScriptHost::setStepBudget(std::uint64_t steps) {
    m_engine->budget = steps;
}

void ScriptHost::setClock(Clock clock) {
    m_engine->clock = std::move(clock);
}
