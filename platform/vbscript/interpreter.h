// The interpreter: global names, calls, statements and expressions.
#pragma once

#include "platform/vbscript/ast.h"
#include "platform/vbscript/engine.h"
#include "platform/vbscript/value.h"

#include <cstdint>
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
    const ProcDef* proc = nullptr;
    Object* me = nullptr;
    Value* with = nullptr;
    bool resumeNext = false;
};

enum class Flow : std::uint8_t { Normal, ExitFor, ExitDo, ExitProc };

class Interpreter : public Engine {
public:
    Interpreter();
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Parses and runs the global code; VbError on failure (with its position).
    void addCode(const std::u16string& code);
    // Calls the procedure with the arguments; a parameter passed by reference changes them.
    Value run(const std::u16string& name, Value* args, int count);

    Value runText(const std::u16string& code, CodeKind kind) override;
    Value procedureRef(const std::u16string& name) override;

    // The array of the variable, copied first when others share it.
    ArrayObj* uniqueArray(Value& v);
    Value callProc(ProcDef* proc, Object* me, Value** args, int count);
    Value newObject(const std::u16string& lname);
    void store(Value* dst, Value value);
    bool dying() const { return m_dying; }

private:
    // Enters the unit's procedures, classes and global names.
    void install(const std::shared_ptr<Unit>& unit);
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

    struct Args;
    // The arguments' values; a variable is passed as itself and, with `elements`, so is an
    // element of an array variable (as procedures take them by reference).
    void evalArgs(const std::vector<Expr*>& exprs, Frame& f, Args& out, bool elements = false);
    Value applyArgs(const Value& base, Args& args, std::u16string_view name);
    int subscripts(const EApply* a, Frame& f, Value* idx, const Value& array);
    Value* elementArgument(const EApply* a, Frame& f, Args& out);

    std::unordered_map<std::u16string, std::unique_ptr<GlobalEntry>> m_globals;
    // The entry the last run looked up, by the name it was called with.
    std::u16string m_runName;
    GlobalEntry* m_runEntry = nullptr;
    std::uint64_t m_generation = 1;
    const Node* m_errAt = nullptr;
    Frame* m_caller = nullptr; // of the built-in function being called
    int m_depth = 0;
    bool m_dying = false;
};

// An instance of a script class.
class ClassInstance : public Object {
public:
    ClassInstance(Interpreter& interpreter, ClassDef* cls);
    std::u16string typeName() const override;
    Value get(Engine& engine, const Member& member, Value** args, int count) override;
    void put(Engine& engine, const Member& member, Value** args, int count, const Value& value,
             bool isSet) override;
    Value getDefault(Engine& engine, Value** args, int count) override;
    void putDefault(Engine& engine, Value** args, int count, const Value& value) override;
    void lastRelease() override;
    std::size_t footprint() const override {
        return sizeof(ClassInstance) + fields.capacity() * sizeof(Value);
    }

    Interpreter& interpreter;
    ClassDef* cls;
    std::shared_ptr<Unit> unit;
    std::vector<Value> fields;

private:
    const ClassMember* find(const Member& member) const;
};

} // namespace vbs
