// The interpreter: global names, calls, statements and expressions.
#pragma once

#include "platform/vbscript/ast.h"
#include "platform/vbscript/value.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vbs {

struct GlobalEntry {
    enum Kind { Var, Const, Proc, Class } kind = Var;
    std::u16string name;
    Value value;
    ProcDef* proc = nullptr;
    ClassDef* cls = nullptr;
    std::shared_ptr<Unit> unit; // keeps the procedure or class alive
};

struct Frame {
    Value** slots = nullptr; // null for global code
    Object* me = nullptr;
    Value* with = nullptr;
    bool resumeNext = false;
};

enum class Flow : std::uint8_t { Normal, ExitFor, ExitDo, ExitProc };

// State of the Err object.
struct ErrState {
    int number = 0;
    std::u16string description;
    std::u16string source;
    std::u16string helpFile;
    int helpContext = 0;
};

class Engine {
public:
    Engine();
    ~Engine();

    // Parses and runs the global code; VbError on failure (with its position).
    void addCode(const std::u16string& code);
    Value run(const std::u16string& name, std::vector<Value> args);

    bool safeSubset = false;
    // The work one Run (or the global code of one AddCode) may do: statements and loop
    // rounds, each copied character counting as a fraction of a step, and a bound on the
    // elapsed time measured with `ticks` (a monotonic clock; the steady clock when empty).
    // The host sets both.
    std::uint64_t budget = UINT64_MAX - 1;
    std::chrono::milliseconds timeLimit = std::chrono::milliseconds::max();
    std::function<std::chrono::nanoseconds()> ticks;
    std::function<double()> clock;
    ErrState err;

    // Counts characters or elements copied or scanned against the budget.
    void chargeCopy(std::size_t units);
    // The characters of a text or the elements of an array a built-in function made.
    void chargeResult(const Value& v);
    // The array of the variable, copied first when others share it.
    ArrayObj* uniqueArray(Value& v);

    // Services for built-in functions and objects.
    double now() const;
    Value callProc(ProcDef* proc, Object* me, Value** args, int count);
    Value newObject(const std::u16string& lname);
    Object* errObject();
    void setErr(const VbError& e);
    std::uint32_t rndSeed = 0x50000;
    double lastRnd = 0;
    bool dying() const { return m_dying; }

private:
    friend class ClassInstance;

    GlobalEntry* lookup(const NameRef& ref);
    GlobalEntry* global(const std::u16string& lname, const std::u16string& name);

    // statements
    Flow execBlock(const Block& block, Frame& f);
    Flow exec(const Stmt* s, Frame& f);
    Flow execInner(const Stmt* s, Frame& f);
    Flow execFor(const SFor* s, Frame& f);
    Flow execForEach(const SForEach* s, Frame& f);
    Flow execDo(const SDo* s, Frame& f);
    Flow execSelect(const SSelect* s, Frame& f);
    void execDim(const SDim* s, Frame& f);
    void execErase(const SErase* s, Frame& f);
    bool condition(const Expr* e, Frame& f);
    bool appendInPlace(const SAssign* a, Frame& f);
    void startBudget();
    void step() {
        if (++m_steps >= m_nextCheck)
            checkBudget();
    }
    void checkBudget();
    void checkTime();
    // Looks at the clock after a call that was given long texts.
    void watchCall(Value** args, int count);
    std::chrono::nanoseconds elapsedTicks() const;

    // expressions
    Value eval(const Expr* e, Frame& f);
    Value evalOuter(const EName* n, Frame& f);
    Value evalApply(const EApply* a, Frame& f);
    Value evalMember(const EMember* m, Frame& f);
    Value evalBinary(const EBinary* b, Frame& f);
    Value objectOf(const Expr* e, Frame& f, const std::u16string* name);
    Value callOuter(const EName* n, const std::vector<Expr*>& args, Frame& f);
    Value applyValue(const Value& base, const std::vector<Expr*>& args, Frame& f, const std::u16string& name);
    // Pointer to the variable a bare name stands for, null when it is none.
    Value* variable(const Expr* e, Frame& f, bool create);
    void assign(const Expr* target, Value value, Frame& f, bool isSet);
    void store(Value* dst, Value value);

    struct Args;
    void evalArgs(const std::vector<Expr*>& exprs, Frame& f, Args& out);

    std::unordered_map<std::u16string, std::unique_ptr<GlobalEntry>> m_globals;
    std::uint64_t m_generation = 1;
    std::uint64_t m_steps = 0;
    std::uint64_t m_nextCheck = 0; // m_steps at which budget and time are looked at next
    std::size_t m_copied = 0;      // copied units not yet counted as a step
    std::chrono::nanoseconds m_started{};
    const Node* m_errAt = nullptr;
    int m_depth = 0;
    bool m_dying = false;
    Value m_errObject;
};

// obj(args) or arr(args) on a value with evaluated arguments; the value itself without
// arguments.
Value indexValue(Engine& engine, const Value& v, Value** args, int count, std::u16string_view name);

// An instance of a script class.
class ClassInstance : public Object {
public:
    ClassInstance(Engine& engine, ClassDef* cls);
    std::u16string typeName() const override;
    Value get(Engine& engine, const Member& member, Value** args, int count) override;
    void put(Engine& engine, const Member& member, Value** args, int count, const Value& value,
             bool isSet) override;
    Value getDefault(Engine& engine, Value** args, int count) override;
    void putDefault(Engine& engine, Value** args, int count, const Value& value) override;
    void lastRelease() override;

    Engine& engine;
    ClassDef* cls;
    std::shared_ptr<Unit> unit;
    std::vector<Value> fields;

private:
    const ClassMember* find(const Member& member) const;
};

} // namespace vbs
