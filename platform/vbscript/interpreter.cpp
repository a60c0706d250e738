/*
 * A tree-walking interpreter runs parsed units by recursing over statement and expression nodes on
 * the native stack. Names outside procedures resolve through a map of global entries keyed by
 * lowercased name. A generation counter lets cached misses stay valid until a new global appears.
 * A call builds a Frame whose slots point either at the procedure's own values or, for ByRef
 * parameters, at the caller's storage; Args carries the argument pointers and any temporaries
 * between them. Failing steps store their node in m_errAt first, and exec turns that node into the
 * error's line and column, or records the error and continues under On Error Resume Next.
 */
#include "platform/vbscript/interpreter.h"

#include "platform/vbscript/builtins.h"
#include "platform/vbscript/datetime.h"
#include "platform/vbscript/objects.h"
#include "platform/vbscript/ops.h"
#include "platform/vbscript/parser.h"
#include "platform/vbscript/textutil.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <new>

namespace vbs {

namespace {

// Deepest nesting of procedure calls before errOutOfStack (the interpreter recurses on the
// native stack).
constexpr int maxCallDepth = 1000;

} // namespace

// The argument list of one call: data points at ptrs for up to inlineCount arguments, or at
// bigPtrs beyond that. Each pointer aims either at a caller's variable or array element, or at a
// temporary made here.
struct Interpreter::Args {
    static constexpr int inlineCount = 8;
    Args() = default;
    // Copying is forbidden: data may point into this object's own ptrs array, and the destructor
    // undoes each array lock exactly once.
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;
    // Destroys only the inline temporaries evalArgs built (inlineMade of them), then drops the
    // lock elementArgument took on each held array. Dim, ReDim and Erase refuse that array only
    // while the call lasts.
    ~Args() {
        std::destroy_n(inlineTemps(), inlineMade);
        for (const Value& v : locked)
            --v.rawArray()->locks;
    }
    // std::launder is needed because the Values were built by placement into raw bytes; a plain
    // cast of the buffer would not name those objects.
    Value* inlineTemps() { return std::launder(reinterpret_cast<Value*>(inlineStorage)); }

    // Room for the values of up to inlineCount arguments, made only as far as a call has
    // arguments (calls come by the million).
    alignas(Value) std::byte inlineStorage[inlineCount * sizeof(Value)];
    // Stays zero when the call used bigTemps, or when run filled data with the host's own values.
    int inlineMade = 0;
    Value* ptrs[inlineCount];
    std::vector<Value> bigTemps;
    std::vector<Value*> bigPtrs;
    // Repointed at bigPtrs by evalArgs and run when there are more than inlineCount arguments.
    Value** data = ptrs;
    Value* tempData = nullptr; // where the values the arguments' expressions made are
    int count = 0;
    // Arrays with an element passed by reference: held and locked for the call.
    std::vector<Value> locked;
};

// The Err object is made once per interpreter and installed before any code can run.
Interpreter::Interpreter() {
    setErrObject(Value::object(makeErrObject()));
}

// m_dying is set before the globals are freed, so instances released while the map is cleared see
// the interpreter as dying. ClassInstance::lastRelease then skips Class_Terminate.
Interpreter::~Interpreter() {
    m_dying = true;
    m_globals.clear();
}

// A hit is kept in ref.entry for good, because entries are never erased or moved while the
// interpreter lives. A miss is remembered by stamping ref.generation, and the map is searched
// again only after global() has created an entry. Example: a name missed at generation 3 returns
// null at once until a new global makes it 4.
GlobalEntry* Interpreter::lookup(const NameRef& ref) {
    if (ref.entry)
        return ref.entry;
    // Nothing has been added since the last failed search, so the answer is still no.
    if (ref.generation == m_generation)
        return nullptr;
    ref.generation = m_generation;
    const auto it = m_globals.find(ref.lname);
    if (it != m_globals.end())
        ref.entry = it->second.get();
    return ref.entry;
}

// Returns the entry for a lowercased name, making it on first use with the name's own spelling.
// Only a creation bumps m_generation, which voids every cached miss in lookup.
GlobalEntry* Interpreter::global(const std::u16string& lname, const std::u16string& name) {
    auto& slot = m_globals[lname];
    if (!slot) {
        slot = std::make_unique<GlobalEntry>();
        slot->name = name;
        ++m_generation;
    }
    return slot.get();
}

// ---- AddCode and Run ----

void Interpreter::addCode(const std::u16string& code) {
    // Parsing comes before install, so no name of the text is defined until the whole text has
    // been parsed. Its top-level code then runs in a frame with no slots.
    std::shared_ptr<Unit> unit = parseUnit(code);
    // Replaced globals may run Class_Terminate: the budget starts here.
    startBudget();
    // A new top-level run starts the call depth at zero.
    m_depth = 0;
    install(unit);
    // One With value per nesting level of the global code; the With statement indexes it by its
    // depth.
    std::vector<Value> with(static_cast<std::size_t>(unit->globalWithDepth));
    Frame f;
    f.with = with.data();
    execBlock(unit->globalCode, f);
}

// Runs text handed over at run time. Global kind runs at top level with no slots. Other kinds run
// inside a procedure and reuse the caller's slots, Me and procedure, so the text's names bind to
// that procedure's locals. m_caller is the frame callOuter records while a builtin runs.
Value Interpreter::runText(const std::u16string& code, CodeKind kind) {
    Frame* caller = m_caller;
    // The position errors are told at stays the call's: the text's nodes go with it.
    struct Position {
        const Node*& at;
        const Node* call;
        ~Position() { at = call; }
    } position{m_errAt, m_errAt};
    // Local only when the caller has slots, that is, runs inside a procedure; otherwise the text
    // gets an empty frame.
    const bool local = kind != CodeKind::Global && caller && caller->slots;
    const ProcDef* context = local ? caller->proc : nullptr;
    Frame f;
    if (local) {
        f.slots = caller->slots;
        f.me = caller->me;
        f.proc = caller->proc;
    }
    try {
        // An expression is evaluated and its value returned; it is never installed, so it defines
        // no names.
        if (kind == CodeKind::Expression) {
            const std::shared_ptr<Unit> unit = parseExpressionUnit(code, context);
            return eval(unit->expression, f);
        }
        const std::shared_ptr<Unit> unit = parseUnit(code, context);
        install(unit);
        std::vector<Value> with(static_cast<std::size_t>(unit->globalWithDepth));
        f.with = with.data();
        execBlock(unit->globalCode, f);
        return Value();
    } catch (VbError& e) {
        // The error is told at the call that ran the text.
        e.line = -1;
        // Unwinding runs Position's destructor first, so the outer exec sees line -1 and reports
        // the calling node.
        throw;
    }
}

namespace {

// What GetRef returns: calling it calls the procedure.
class ProcedureRef : public Object {
public:
    // Holding the unit keeps the ProcDef, which lives inside it, valid even after later code
    // redefines the name.
    ProcedureRef(Interpreter& interpreter, ProcDef* proc, std::shared_ptr<Unit> unit)
        : m_interpreter(interpreter)
        , m_proc(proc)
        , m_unit(std::move(unit)) {}
    std::u16string typeName() const override { return u"Object"; }
    // Calling the reference runs the procedure with no Me. keep holds the unit for the call even
    // if this object is released during it.
    Value getDefault(Engine&, Value** args, int count) override {
        const std::shared_ptr<Unit> keep = m_unit;
        return m_interpreter.callProc(m_proc, nullptr, args, count);
    }

private:
    Interpreter& m_interpreter;
    ProcDef* m_proc;
    std::shared_ptr<Unit> m_unit;
};

} // namespace

// Only a name that is currently a procedure qualifies; variables, classes and unknown names raise
// errInvalidCall. The reference captures the entry's current ProcDef, so a later redefinition does
// not change what it calls.
Value Interpreter::procedureRef(const std::u16string& name) {
    const auto it = m_globals.find(lowerAscii(name));
    if (it == m_globals.end() || it->second->kind != GlobalEntry::Proc)
        raise(errInvalidCall);
    return Value::object(new ProcedureRef(*this, it->second->proc, it->second->unit));
}

// Each define resets kind, target and value, so a name in the unit replaces an earlier global of
// that name whatever it was. Assigning the empty Value drops the old value, which may release an
// object's last reference.
void Interpreter::install(const std::shared_ptr<Unit>& unit) {
    // Every name the unit defines starts anew; a procedure or class keeps
    // its unit alive.
    const auto define = [&](const std::u16string& lname, const std::u16string& name, GlobalEntry::Kind kind,
                            ProcDef* proc, ClassDef* cls) {
        GlobalEntry* g = global(lname, name);
        g->kind = kind;
        g->proc = proc;
        g->cls = cls;
        // Only procedures and classes hold the unit, since their ProcDef and ClassDef live in it.
        // Variables and constants drop any unit an older definition held.
        if (proc || cls)
            g->unit = unit;
        else
            g->unit.reset();
        g->value = Value();
    };
    // A name defined twice in one unit ends as the later loop makes it: constants over variables,
    // variables over classes, classes over procedures.
    for (ProcDef* p : unit->globalProcs)
        define(p->lname, p->name, GlobalEntry::Proc, p, nullptr);
    for (const auto& c : unit->classes)
        define(c->lname, c->name, GlobalEntry::Class, nullptr, c.get());
    for (const auto& name : unit->globalVars)
        define(name, name, GlobalEntry::Var, nullptr, nullptr);
    for (const auto& name : unit->globalConsts)
        define(name, name, GlobalEntry::Const, nullptr, nullptr);
}

// A host calls a named procedure here. The budget, depth and Err state are reset, then the host's
// values are passed by pointer, so ByRef parameters write back into args.
Value Interpreter::run(const std::u16string& name, Value* args, int count) {
    startBudget();
    m_depth = 0;
    err = ErrState();
    // A host calls one function over and over: its entry is looked up once (entries stay
    // where they are while the interpreter lives).
    if (!m_runEntry || name != m_runName) {
        const auto it = m_globals.find(lowerAscii(name));
        m_runEntry = it == m_globals.end() ? nullptr : it->second.get();
        m_runName = name;
    }
    if (!m_runEntry || m_runEntry->kind != GlobalEntry::Proc) {
        VbError e;
        e.number = errUndefinedProcedure;
        e.name = name;
        e.line = 0;
        throw e;
    }
    // Args is filled by hand with no temporaries, so inlineMade stays zero and the destructor
    // destroys nothing.
    Args call;
    call.count = count;
    if (count > Args::inlineCount) {
        call.bigPtrs.resize(static_cast<std::size_t>(count));
        call.data = call.bigPtrs.data();
    }
    for (int i = 0; i < count; ++i)
        call.data[i] = &args[i];
    // ExecuteGlobal may define the function anew while it runs.
    const std::shared_ptr<Unit> keep = m_runEntry->unit;
    try {
        return callProc(m_runEntry->proc, nullptr, call.data, count);
    } catch (VbError& e) {
        if (e.line < 0)
            e.line = 0;
        throw;
    }
}

// ---- calls ----

Value Interpreter::callProc(ProcDef* p, Object* me, Value** args, int count) {
    // Every parameter must be supplied and none may be an omitted argument: the count must equal
    // the parameter count exactly. ByRef parameters alias the caller's Value through slots; ByVal
    // ones are copied into own. Locals past the parameters start as default Values.
    if (count != static_cast<int>(p->params.size()))
        raise(errWrongArguments, p->name);
    for (int i = 0; i < count; ++i) {
        if (args[i]->isMissing())
            raise(errArgumentNotOptional, p->name);
    }
    // Depth is checked before checkStack, and the guard counts only after both checks pass, so a
    // raise here leaves m_depth unchanged.
    if (m_depth >= maxCallDepth)
        raise(errOutOfStack);
    checkStack();
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d)
            : depth(d) {
            ++depth;
        }
        ~DepthGuard() { --depth; }
    } guard(m_depth);

    // Up to eight slots live on the native stack; a procedure with more spills to the vectors.
    constexpr int inlineSlots = 8;
    Value ownInline[inlineSlots];
    Value* slotInline[inlineSlots];
    std::vector<Value> ownBig;
    std::vector<Value*> slotBig;
    Value* own = ownInline;
    Value** slots = slotInline;
    const int n = p->slotCount;
    if (n > inlineSlots) {
        ownBig.resize(static_cast<std::size_t>(n));
        slotBig.resize(static_cast<std::size_t>(n));
        own = ownBig.data();
        slots = slotBig.data();
    }
    for (int i = 0; i < n; ++i)
        slots[i] = &own[i];
    // Parameters take the first count slots, in order.
    for (int i = 0; i < count; ++i) {
        if (p->params[static_cast<std::size_t>(i)].byRef) {
            slots[i] = args[i];
        } else {
            own[i] = *args[i];
        }
    }
    // Four With levels live inline; deeper nesting allocates.
    Value withInline[4];
    std::vector<Value> withBig;
    Value* with = withInline;
    if (p->withDepth > 4) {
        withBig.resize(static_cast<std::size_t>(p->withDepth));
        with = withBig.data();
    }
    Frame f;
    f.slots = slots;
    f.proc = p;
    f.me = me;
    f.with = with;
    // meRef holds the instance for the whole body, so Me cannot reach its last release, and run
    // Class_Terminate, while its own method runs.
    Value meRef = me ? Value::object(me) : Value();
    // The returned Flow is not needed here: an exit just ends the body early.
    execBlock(p->body, f);
    // resultSlot is negative for a Sub, and the call then yields the default Value.
    if (p->resultSlot >= 0)
        return std::move(own[p->resultSlot]);
    return Value();
}

// Evaluates the subscripts of a into idx, an object giving its default
// value, and returns their count. A subscript may have changed the variable
// array: it must still hold an array.
int Interpreter::subscripts(const EApply* a, Frame& f, Value* idx, const Value& array) {
    // Subscripts that are objects are reduced to their default values. m_errAt is set only after
    // all of them are evaluated, since those evaluations move it. The cast of base to a name holds
    // because both callers pass only Local, Field or Outer bases, and idx must have room for count
    // values.
    const int count = static_cast<int>(a->args.size());
    for (int i = 0; i < count; ++i) {
        idx[i] = eval(a->args[static_cast<std::size_t>(i)], f);
        if (idx[i].isObject())
            idx[i] = deref(*this, idx[i]);
    }
    m_errAt = a;
    if (!array.isArray())
        raise(errTypeMismatch, static_cast<const EName*>(a->base)->name);
    return count;
}

// Lets an array element be passed by reference: returns a pointer into the array's storage, or
// null so the caller falls back to a temporary. Only a named array variable with one to eight
// subscripts qualifies. The array is made unique and its locks count raised, so uniqueArray will
// not clone it away and Dim, ReDim and Erase refuse it. The pointer thus stays valid for the call.
Value* Interpreter::elementArgument(const EApply* a, Frame& f, Args& out) {
    const Expr* base = a->base;
    if (base->kind != EK::Local && base->kind != EK::Field && base->kind != EK::Outer)
        return nullptr;
    Value* p = variable(base, f, false);
    if (!p || !p->isArray() || a->args.empty() || a->args.size() > 8)
        return nullptr;
    Value idx[8];
    const int count = subscripts(a, f, idx, *p);
    // Subscripts come first because evaluating one may reassign the variable; only then is the
    // array made unique.
    ArrayObj* arr = uniqueArray(*p);
    Value* element = &arr->at(idx, count);
    out.locked.push_back(*p);
    ++arr->locks;
    return element;
}

// Fills out with one pointer per argument expression. Named variables pass their own address, so a
// ByRef parameter writes into them. With elements set, array elements pass their address too.
// Anything else is evaluated into a temporary. Inline temporaries are built only for n up to eight
// and counted in inlineMade.
void Interpreter::evalArgs(const std::vector<Expr*>& exprs, Frame& f, Args& out, bool elements) {
    const int n = static_cast<int>(exprs.size());
    out.count = n;
    Value* temps;
    if (n > Args::inlineCount) {
        out.bigTemps.resize(static_cast<std::size_t>(n));
        out.bigPtrs.resize(static_cast<std::size_t>(n));
        temps = out.bigTemps.data();
        out.data = out.bigPtrs.data();
    } else {
        temps = out.inlineTemps();
        std::uninitialized_default_construct_n(temps, n);
        out.inlineMade = n;
    }
    out.tempData = temps;
    for (int i = 0; i < n; ++i) {
        const Expr* e = exprs[static_cast<std::size_t>(i)];
        Value* var = nullptr;
        if (e->kind == EK::Local || e->kind == EK::Field || e->kind == EK::Outer)
            var = variable(e, f, false);
        else if (elements && e->kind == EK::Apply)
            var = elementArgument(static_cast<const EApply*>(e), f, out);
        if (var) {
            out.data[i] = var;
        } else {
            temps[i] = eval(e, f);
            out.data[i] = &temps[i];
        }
    }
}

// Returns the storage a name denotes, or null when it has none. Null comes for a global that is a
// procedure, class or constant, and for a builtin. With create set, an unknown outer name that is
// not explicitOnly becomes a new global variable.
Value* Interpreter::variable(const Expr* e, Frame& f, bool create) {
    switch (e->kind) {
    case EK::Local:
        return f.slots[static_cast<const EName*>(e)->slot];
    case EK::Field:
        return &static_cast<ClassInstance*>(f.me)
                    ->fields[static_cast<std::size_t>(static_cast<const EName*>(e)->slot)];
    case EK::Outer: {
        const auto* n = static_cast<const EName*>(e);
        // A global entry wins over a builtin of the same name; only a Var entry gives storage.
        if (GlobalEntry* g = lookup(n->ref))
            return g->kind == GlobalEntry::Var ? &g->value : nullptr;
        if (n->ref.builtin)
            return nullptr;
        // An explicitOnly name is never created: reaching here raises.
        if (n->ref.explicitOnly) {
            m_errAt = e;
            raise(errUndefinedVariable, n->name);
        }
        if (n->ref.implicitSlot >= 0)
            return f.slots[n->ref.implicitSlot];
        if (!create)
            return nullptr;
        GlobalEntry* g = global(n->lname, n->name);
        return &g->value;
    }
    default:
        return nullptr;
    }
}

// Assigning a fixed-size array stores a resizable copy, charged per element, so the destination
// never shares the source's fixed storage or flag. Any other value is moved in.
void Interpreter::store(Value* dst, Value value) {
    if (value.isArray() && value.rawArray()->fixed) {
        chargeCopy(value.rawArray()->data.size());
        ArrayObj* copy = value.rawArray()->clone();
        copy->fixed = false;
        value = Value::array(copy);
    }
    *dst = std::move(value);
}

// Evaluates e and requires a non-null object. The error names the variable when e is a name, else
// the given name, else nothing.
Value Interpreter::objectOf(const Expr* e, Frame& f, const std::u16string* name) {
    Value v = eval(e, f);
    if (!v.isObject() || !v.rawObject()) {
        m_errAt = e;
        if (e->kind == EK::Local || e->kind == EK::Field || e->kind == EK::Outer)
            raise(errObjectRequired, static_cast<const EName*>(e)->name);
        if (name)
            raise(errObjectRequired, *name);
        raise(errObjectRequired);
    }
    return v;
}

// ---- expressions ----

Value Interpreter::eval(const Expr* e, Frame& f) {
    // Locals, fields and With objects are read straight from the frame; compound forms go to
    // helpers. Each case sets m_errAt just before the step that can fail, after its
    // sub-evaluations, which move it.
    switch (e->kind) {
    case EK::Literal:
        return static_cast<const ELiteral*>(e)->value;
    case EK::Local:
        return *f.slots[static_cast<const EName*>(e)->slot];
    case EK::Field:
        return static_cast<ClassInstance*>(f.me)
            ->fields[static_cast<std::size_t>(static_cast<const EName*>(e)->slot)];
    case EK::Outer:
        return evalOuter(static_cast<const EName*>(e), f);
    case EK::MeMember:
        m_errAt = e;
        return f.me->get(*this, static_cast<const EName*>(e)->member, nullptr, 0);
    case EK::Apply:
        return evalApply(static_cast<const EApply*>(e), f);
    case EK::Member:
        return evalMember(static_cast<const EMember*>(e), f);
    case EK::Me:
        return Value::object(f.me);
    case EK::WithObj:
        // The object of the enclosing With at this node's depth, stored by the With statement.
        return f.with[static_cast<const EWithObj*>(e)->depth];
    case EK::New:
        m_errAt = e;
        return newObject(static_cast<const ENew*>(e)->lname);
    case EK::Paren:
        // Each level of nesting calls checkStack, since evaluation recurses on the native stack.
        checkStack();
        return eval(static_cast<const EUnary*>(e)->operand, f);
    case EK::Neg: {
        checkStack();
        Value v = eval(static_cast<const EUnary*>(e)->operand, f);
        m_errAt = e;
        if (v.isObject())
            v = deref(*this, v);
        return negate(v);
    }
    case EK::Not: {
        checkStack();
        Value v = eval(static_cast<const EUnary*>(e)->operand, f);
        m_errAt = e;
        if (v.isObject())
            v = deref(*this, v);
        return logicalNot(v);
    }
    case EK::Binary:
        return evalBinary(static_cast<const EBinary*>(e), f);
    case EK::Is: {
        checkStack();
        const auto* b = static_cast<const EBinary*>(e);
        const Value l = eval(b->left, f);
        const Value r = eval(b->right, f);
        m_errAt = e;
        // Is compares identity. Nothing is an object value with a null pointer, so Nothing Is
        // Nothing is True.
        if (!l.isObject() || !r.isObject())
            raise(errObjectRequired);
        return Value::boolean(l.rawObject() == r.rawObject());
    }
    }
    // Reached only by a kind the switch does not list.
    raise(errInternal);
}

// Operands are evaluated left then right and objects reduced to default values. Fast paths for
// Concat, Integer/Long Add and string equality come before the general binaryOp. String work is
// charged to the budget by length.
Value Interpreter::evalBinary(const EBinary* b, Frame& f) {
    checkStack();
    Value l = eval(b->left, f);
    Value r = eval(b->right, f);
    m_errAt = b;
    if (l.isObject())
        l = deref(*this, l);
    if (r.isObject())
        r = deref(*this, r);
    switch (b->op) {
    case Op::Concat:
        // Operands with odd bytes go to binaryOp, which joins bytes to bytes.
        if (oddBytes(l) || oddBytes(r))
            break;
        if (l.isString() && l.strObj()->refs == 1 && !r.isNull()) {
            // The left side is a temporary nobody else holds (the start of a chain such
            // as a & b & c): append in place.
            if (r.isString() && l.rawStr().size() + r.rawStr().size() > maxStringLength)
                raise(errOutOfMemory);
            const std::size_t before = l.rawStr().size();
            if (r.isString())
                appendText(l, r.rawStr());
            else
                appendText(l, toStr(r));
            // Only the appended part is charged, not the whole string.
            chargeCopy(l.rawStr().size() - before);
            return l;
        }
        if (l.isString() && r.isString()) {
            // An empty side returns the other operand itself, sharing its string without a copy.
            if (r.rawStr().empty())
                return l;
            if (l.rawStr().empty())
                return r;
            if (l.rawStr().size() + r.rawStr().size() > maxStringLength)
                raise(errOutOfMemory);
            Value s = joinedText(l.rawStr(), r.rawStr());
            chargeCopy(s.rawStr().size());
            return s;
        }
        break;
    case Op::Add:
        // The sum is done in 64 bits; Integer plus Integer is handed to fromInt64. A sum involving
        // a Long stays Long if it fits, else becomes Double. Example: 2147483647 (Long) + 1 =
        // 2147483648, outside 32 bits, so a Double.
        if ((l.type() == vtInteger || l.type() == vtLong) && (r.type() == vtInteger || r.type() == vtLong)) {
            const std::int64_t s = static_cast<std::int64_t>(l.rawInt()) + r.rawInt();
            if (l.type() == vtInteger && r.type() == vtInteger)
                return Value::fromInt64(s);
            return s >= INT32_MIN && s <= INT32_MAX ? Value::lng(static_cast<std::int32_t>(s))
                                                    : Value::dbl(static_cast<double>(s));
        }
        break;
    case Op::Eq:
    case Op::Ne:
        if (l.isString() && r.isString()) {
            // Charged by the shorter length.
            chargeCopy(std::min(l.rawStr().size(), r.rawStr().size()));
            const bool eq = l.rawStr() == r.rawStr();
            return Value::boolean(b->op == Op::Eq ? eq : !eq);
        }
        break;
    default:
        break;
    }
    if (l.isString() && r.isString())
        chargeCopy(std::min(l.rawStr().size(), r.rawStr().size()));
    // The literal flags tell binaryOp which operands were written as literals.
    Value result = binaryOp(b->op, l, r, b->left->kind == EK::Literal, b->right->kind == EK::Literal);
    if (result.isString())
        chargeCopy(result.rawStr().size());
    return result;
}

// A bare outer name. A global variable or constant yields its value, a procedure is called with no
// arguments, and a class name is a type mismatch. Failing that, a builtin without required
// arguments is called, then an implicit local is read. An unknown name yields the default Value
// unless explicitOnly.
Value Interpreter::evalOuter(const EName* n, Frame& f) {
    if (GlobalEntry* g = lookup(n->ref)) {
        switch (g->kind) {
        case GlobalEntry::Var:
        case GlobalEntry::Const:
            return g->value;
        case GlobalEntry::Proc: {
            m_errAt = n;
            // keep holds the unit so the ProcDef survives if the call redefines the name.
            std::shared_ptr<Unit> keep = g->unit;
            return callProc(g->proc, nullptr, nullptr, 0);
        }
        case GlobalEntry::Class:
            m_errAt = n;
            raise(errTypeMismatch, n->name);
        }
    }
    if (const Builtin* b = n->ref.builtin) {
        m_errAt = n;
        if (b->minArgs > 0)
            raise(errWrongArguments, n->name);
        return b->fn(*this, nullptr, 0);
    }
    if (n->ref.explicitOnly) {
        m_errAt = n;
        raise(errUndefinedVariable, n->name);
    }
    if (n->ref.implicitSlot >= 0)
        return *f.slots[n->ref.implicitSlot];
    return Value();
}

// name(args) on an outer name. Procedures take arguments by reference, array elements included.
// Variables and constants are indexed or have their default called. Builtins have trailing omitted
// arguments trimmed and their arity checked before they run.
Value Interpreter::callOuter(const EName* n, const std::vector<Expr*>& argExprs, Frame& f) {
    if (GlobalEntry* g = lookup(n->ref)) {
        switch (g->kind) {
        case GlobalEntry::Proc: {
            Args args;
            evalArgs(argExprs, f, args, true);
            m_errAt = n;
            std::shared_ptr<Unit> keep = g->unit;
            return callProc(g->proc, nullptr, args.data, args.count);
        }
        case GlobalEntry::Var:
        case GlobalEntry::Const:
            return applyValue(g->value, argExprs, f, n->name);
        case GlobalEntry::Class:
            m_errAt = n;
            raise(errTypeMismatch, n->name);
        }
    }
    if (const Builtin* b = n->ref.builtin) {
        // A constant builtin is a value: that value is indexed with the arguments.
        if (b->constant)
            return applyValue(b->fn(*this, nullptr, 0), argExprs, f, n->name);
        Args args;
        evalArgs(argExprs, f, args);
        m_errAt = n;
        // Omitted trailing arguments are dropped before the check. With minArgs 1 and maxArgs 3,
        // f(x, , ) counts as one argument and passes.
        while (args.count > 0 && args.data[args.count - 1]->isMissing())
            --args.count;
        if (args.count < b->minArgs || args.count > b->maxArgs)
            raise(errWrongArguments, n->name);
        for (int i = 0; i < b->minArgs; ++i) {
            if (args.data[i]->isMissing())
                raise(errArgumentNotOptional, n->name);
        }
        // While the builtin runs, this call's temporaries and frame are recorded, so runText and
        // the like can find the caller. The destructor restores the outer values on return or
        // throw, so nested builtin calls unwind in order.
        struct Temporaries {
            Interpreter& engine;
            CallTemporaries outer;
            Frame* outerCaller;
            ~Temporaries() {
                engine.markCallTemporaries(outer);
                engine.m_caller = outerCaller;
            }
        } temporaries{*this, markCallTemporaries({args.tempData, args.count}), m_caller};
        m_caller = &f;
        Value result = b->fn(*this, args.data, args.count);
        afterBuiltin(result, args.data, args.count);
        return result;
    }
    if (n->ref.implicitSlot >= 0) {
        const Value& implicit = *f.slots[n->ref.implicitSlot];
        // An undeclared name that holds nothing is no variable yet: "Name()" calls a
        // procedure that does not exist (a misspelt function), as "Name(1)" does.
        if (!argExprs.empty() || !implicit.isEmpty())
            return applyValue(implicit, argExprs, f, n->name);
    }
    // An unknown name called with arguments, or an empty implicit name called with none, ends
    // here.
    m_errAt = n;
    if (n->ref.explicitOnly)
        raise(errUndefinedVariable, n->name);
    raise(errTypeMismatch, n->name);
}

Value Interpreter::applyValue(const Value& base, const std::vector<Expr*>& argExprs, Frame& f,
                              const std::u16string& name) {
    Args args;
    // Keep the base alive while the arguments are evaluated.
    const Value held = base;
    evalArgs(argExprs, f, args);
    return applyArgs(held, args, name);
}

Value Interpreter::applyArgs(const Value& base, Args& args, std::u16string_view name) {
    // obj() with empty parentheses calls the object's default member (a GetRef result).
    if (args.count == 0 && base.isObject() && base.rawObject())
        return base.rawObject()->getDefault(*this, nullptr, 0);
    return indexValue(*this, base, args.data, args.count, name);
}

// Dispatches name(args) by what the base is. The variable's value is copied to held before the
// arguments are evaluated, since they may reassign it.
Value Interpreter::evalApply(const EApply* a, Frame& f) {
    checkStack();
    const Expr* base = a->base;
    switch (base->kind) {
    case EK::Local:
    case EK::Field: {
        const auto* n = static_cast<const EName*>(base);
        Value* var = variable(base, f, false);
        // Never null here, since Local and Field always have storage. Up to four subscripts read
        // the element directly, without building Args.
        if (var->isArray() && a->args.size() <= 4) {
            // Fast path: index values straight into the array.
            Value idx[4];
            const int count = subscripts(a, f, idx, *var);
            return var->rawArray()->at(idx, count);
        }
        Args args;
        const Value held = *var;
        evalArgs(a->args, f, args);
        m_errAt = a;
        return applyArgs(held, args, n->name);
    }
    case EK::Outer:
        return callOuter(static_cast<const EName*>(base), a->args, f);
    case EK::MeMember: {
        Args args;
        // Me.member(args) passes array elements by reference too.
        evalArgs(a->args, f, args, true);
        m_errAt = a;
        return f.me->get(*this, static_cast<const EName*>(base)->member, args.data, args.count);
    }
    default: {
        const Value v = eval(base, f);
        m_errAt = a;
        return applyValue(v, a->args, f, std::u16string());
    }
    }
}

// The object is evaluated first, then the arguments, then the call. obj is held by value, so the
// instance outlives the call even if its variable is reassigned meanwhile.
Value Interpreter::evalMember(const EMember* m, Frame& f) {
    checkStack();
    const Value obj = objectOf(m->object, f, nullptr);
    Args args;
    evalArgs(m->args, f, args, true);
    m_errAt = m;
    Value result = obj.rawObject()->get(*this, m->member, args.data, args.count);
    watchCall(args.data, args.count);
    return result;
}

// Builtin classes come before script classes of the same name.
Value Interpreter::newObject(const std::u16string& lname) {
    bool found = false;
    Value v = newBuiltinObject(*this, lname, found);
    if (found)
        return v;
    const auto it = m_globals.find(lname);
    if (it == m_globals.end() || it->second->kind != GlobalEntry::Class)
        raise(errUndefinedClass, lname);
    ClassDef* cls = it->second->cls;
    auto* inst = new ClassInstance(*this, cls);
    Value result = Value::object(inst);
    // The new instance is already held by result, so an error in Class_Initialize releases it as
    // the stack unwinds.
    if (cls->initialize)
        callProc(cls->initialize, inst, nullptr, 0);
    return result;
}

// ---- assignment ----

void Interpreter::assign(const Expr* target, Value value, Frame& f, bool isSet) {
    // Set requires an object value; a plain assignment reduces an object to its default value
    // first. The value is thus fixed before any part of the target is evaluated.
    if (isSet) {
        if (!value.isObject()) {
            m_errAt = target;
            raise(errObjectRequired);
        }
    } else if (value.isObject()) {
        m_errAt = target;
        value = deref(*this, value);
    }
    switch (target->kind) {
    case EK::Local: {
        const auto* n = static_cast<const EName*>(target);
        // Constant names resolve to slots but refuse assignment.
        if (n->constant) {
            m_errAt = target;
            raise(errIllegalAssignment, n->name);
        }
        store(f.slots[n->slot], std::move(value));
        return;
    }
    case EK::Field:
        store(variable(target, f, true), std::move(value));
        return;
    case EK::Outer: {
        Value* p = variable(target, f, true);
        // Null for a global that is a procedure, class or constant, and for a builtin.
        if (!p) {
            m_errAt = target;
            raise(errIllegalAssignment, static_cast<const EName*>(target)->name);
        }
        store(p, std::move(value));
        return;
    }
    case EK::MeMember:
        m_errAt = target;
        f.me->put(*this, static_cast<const EName*>(target)->member, nullptr, 0, value, isSet);
        return;
    case EK::Member: {
        const auto* m = static_cast<const EMember*>(target);
        const Value obj = objectOf(m->object, f, nullptr);
        Args args;
        evalArgs(m->args, f, args);
        m_errAt = m;
        obj.rawObject()->put(*this, m->member, args.data, args.count, value, isSet);
        return;
    }
    case EK::Apply: {
        const auto* a = static_cast<const EApply*>(target);
        const Expr* base = a->base;
        // Me.member(args) = v goes to the instance's put with the arguments.
        if (base->kind == EK::MeMember) {
            Args args;
            evalArgs(a->args, f, args);
            m_errAt = a;
            f.me->put(*this, static_cast<const EName*>(base)->member, args.data, args.count, value, isSet);
            return;
        }
        Value* p = nullptr;
        std::u16string_view name;
        if (base->kind == EK::Local || base->kind == EK::Field || base->kind == EK::Outer) {
            p = variable(base, f, false);
            name = static_cast<const EName*>(base)->name;
        }
        if (!p) {
            m_errAt = a;
            // A known global that has no storage is an illegal assignment; anything else is a type
            // mismatch.
            if (base->kind == EK::Outer && lookup(static_cast<const EName*>(base)->ref))
                raise(errIllegalAssignment, name);
            raise(errTypeMismatch, name);
        }
        if (p->isArray()) {
            Value idx[8];
            std::vector<Value> more;
            Value* indexes = idx;
            const int count = static_cast<int>(a->args.size());
            if (count > 8) {
                more.resize(a->args.size());
                indexes = more.data();
            }
            // A subscript may reassign the variable, hence the second isArray check after all of
            // them are evaluated.
            for (int i = 0; i < count; ++i) {
                indexes[i] = eval(a->args[static_cast<std::size_t>(i)], f);
                if (indexes[i].isObject())
                    indexes[i] = deref(*this, indexes[i]);
            }
            m_errAt = a;
            if (!p->isArray())
                raise(errTypeMismatch, name);
            // Made unique so other holders of the same array do not see the write.
            ArrayObj* arr = uniqueArray(*p);
            arr->at(indexes, count) = std::move(value);
            return;
        }
        if (p->isObject()) {
            // The object is held by value, so reassigning the variable in an argument cannot free
            // it during the call.
            const Value obj = *p;
            Args args;
            evalArgs(a->args, f, args);
            m_errAt = a;
            if (!obj.rawObject())
                raise(errObjectNotSet, name);
            obj.rawObject()->putDefault(*this, args.data, args.count, value);
            return;
        }
        m_errAt = a;
        raise(errTypeMismatch, name);
    }
    default:
        m_errAt = target;
        raise(errIllegalAssignment);
    }
}

// ---- statements ----

ArrayObj* Interpreter::uniqueArray(Value& v) {
    // Copy on write: the array is cloned when something besides the variable and the call locks
    // holds it. Example: refs 3 with locks 1 leaves 2 holders, so it is cloned; refs 2 with locks
    // 1 is written in place.
    ArrayObj* a = v.rawArray();
    // The references of arguments passed by reference into it do not count: they see the
    // array as the variable does.
    if (a->refs - a->locks > 1) {
        chargeCopy(a->data.size());
        v = Value::array(a->clone());
        a = v.rawArray();
    }
    return a;
}

// Stops at the first statement whose Flow is not Normal and passes that Flow up, so an exit
// reaches its loop or procedure.
Flow Interpreter::execBlock(const Block& block, Frame& f) {
    checkStack();
    for (const Stmt* s : block) {
        const Flow flow = exec(s, f);
        if (flow != Flow::Normal)
            return flow;
    }
    return Flow::Normal;
}

// Every statement passes here, and step() counts it against the budget. An unpositioned error
// takes the position of m_errAt, the last node that set it, or else of the statement. Under On
// Error Resume Next the error goes to Err and the next statement runs, but budget errors always
// propagate.
Flow Interpreter::exec(const Stmt* s, Frame& f) {
    m_errAt = s;
    try {
        step();
        return execInner(s, f);
    } catch (VbError& e) {
        // A line already set came from an inner exec and is kept.
        if (e.line < 0) {
            const Node* at = m_errAt ? m_errAt : s;
            e.line = at->line;
            e.column = at->col;
        }
        if (!f.resumeNext || e.budget)
            throw;
        setErr(e);
        return Flow::Normal;
    }
}

// Objects are reduced to their default value; Null counts as false; a Boolean is read directly;
// anything else goes through toBool.
bool Interpreter::condition(const Expr* e, Frame& f) {
    const auto truth = [&] {
        Value v = eval(e, f);
        if (v.isObject()) {
            m_errAt = e;
            v = deref(*this, v);
        }
        if (v.isNull())
            return false;
        if (v.type() == vtBoolean)
            return v.rawInt() != 0;
        m_errAt = e;
        return toBool(v);
    };
    if (!f.resumeNext)
        return truth();
    try {
        return truth();
    } catch (VbError& err) {
        if (err.budget)
            throw;
        // As in VBScript, a failing condition under On Error Resume Next enters the block.
        setErr(err);
        return true;
    }
}

// Executes one statement and returns how control leaves it.
Flow Interpreter::execInner(const Stmt* s, Frame& f) {
    switch (s->kind) {
    case SK::Assign:
    case SK::Set: {
        const auto* a = static_cast<const SAssign*>(s);
        // Only a Let whose value is a binary expression is tried. When appendInPlace declines it
        // has evaluated nothing, so the ordinary path evaluates afresh.
        if (s->kind == SK::Assign && a->value->kind == EK::Binary && appendInPlace(a, f))
            return Flow::Normal;
        // The value is evaluated before the target's subscripts or object.
        assign(a->target, eval(a->value, f), f, s->kind == SK::Set);
        return Flow::Normal;
    }
    case SK::Const:
        // Constants are stored each time the statement runs: a local one into its slot, any other
        // as its global's value, bypassing the constant check in assign.
        for (const auto& [n, valueExpr] : static_cast<const SConst*>(s)->items) {
            Value v = eval(valueExpr, f);
            if (n->kind == EK::Local)
                *f.slots[n->slot] = std::move(v);
            else
                global(n->lname, n->name)->value = std::move(v);
        }
        return Flow::Normal;
    case SK::Call: {
        const Expr* call = static_cast<const SCall*>(s)->call;
        // A call statement naming an unknown outer name fails here; as a bare name eval would
        // otherwise just yield the default Value.
        if (call->kind == EK::Outer) {
            const auto* n = static_cast<const EName*>(call);
            if (!lookup(n->ref) && !n->ref.builtin) {
                m_errAt = call;
                raise(n->ref.explicitOnly ? errUndefinedVariable : errTypeMismatch, n->name);
            }
        }
        eval(call, f);
        return Flow::Normal;
    }
    case SK::If: {
        const auto* i = static_cast<const SIf*>(s);
        // Conditions are tried in order; the first true one runs its block, and no later condition
        // is evaluated.
        for (std::size_t k = 0; k < i->conditions.size(); ++k) {
            if (condition(i->conditions[k], f))
                return execBlock(i->blocks[k], f);
        }
        return execBlock(i->elseBlock, f);
    }
    case SK::Select:
        return execSelect(static_cast<const SSelect*>(s), f);
    case SK::For:
        return execFor(static_cast<const SFor*>(s), f);
    case SK::ForEach:
        return execForEach(static_cast<const SForEach*>(s), f);
    case SK::Do:
        return execDo(static_cast<const SDo*>(s), f);
    case SK::Exit:
        // Any exit kind other than For and Do returns ExitProc, which ends the procedure body.
        switch (static_cast<const SExit*>(s)->what) {
        case ExitKind::For:
            return Flow::ExitFor;
        case ExitKind::Do:
            return Flow::ExitDo;
        default:
            return Flow::ExitProc;
        }
    case SK::Dim:
    case SK::ReDim:
        execDim(static_cast<const SDim*>(s), f);
        return Flow::Normal;
    case SK::Erase:
        execErase(static_cast<const SErase*>(s), f);
        return Flow::Normal;
    case SK::OnError:
        // The error mode belongs to this frame alone, and setting it clears Err.
        f.resumeNext = static_cast<const SOnError*>(s)->resumeNext;
        err = ErrState();
        return Flow::Normal;
    case SK::With: {
        const auto* w = static_cast<const SWith*>(s);
        // The With object is evaluated once and cleared after the block so it is not held longer.
        f.with[w->depth] = eval(w->object, f);
        const Flow flow = execBlock(w->body, f);
        f.with[w->depth] = Value();
        return flow;
    }
    }
    return Flow::Normal;
}

// s = s & a [& b ...]: the parts are appended to the variable's own string when nothing else
// holds it, so that building a text piece by piece takes time in proportion to its length.
// False when the statement is of another form (nothing has been evaluated then).
bool Interpreter::appendInPlace(const SAssign* a, Frame& f) {
    // A chain of more than eight & links goes the ordinary way.
    constexpr int maxLinks = 8;
    const EBinary* links[maxLinks];
    int n = 0;
    const Expr* leaf = a->value;
    // Walks the left spine. For s & a & b, parsed as (s & a) & b, links[0] is the outer & with
    // right side b, links[1] the inner one with a, and leaf ends at s.
    while (leaf->kind == EK::Binary && static_cast<const EBinary*>(leaf)->op == Op::Concat) {
        if (n == maxLinks)
            return false;
        links[n] = static_cast<const EBinary*>(leaf);
        leaf = links[n++]->left;
    }
    const Expr* target = a->target;
    // The chain's leftmost operand must be the same kind of name as the target.
    if (n == 0 || leaf->kind != target->kind)
        return false;
    // Only a plain variable qualifies: an element or a property (a(1) = a(1) & "x") is
    // assigned the ordinary way.
    switch (target->kind) {
    case EK::Local:
        if (static_cast<const EName*>(target)->slot != static_cast<const EName*>(leaf)->slot ||
            static_cast<const EName*>(target)->constant)
            return false;
        break;
    case EK::Field:
        if (static_cast<const EName*>(target)->slot != static_cast<const EName*>(leaf)->slot)
            return false;
        break;
    case EK::Outer:
        if (static_cast<const EName*>(target)->lname != static_cast<const EName*>(leaf)->lname)
            return false;
        break;
    default:
        return false;
    }
    // Null storage, a value that is not a string, or odd bytes all go the ordinary way.
    Value* p = variable(leaf, f, false);
    if (!p || !p->isString() || p->strObj()->oddByte)
        return false;
    // held keeps the original string alive and lets the count test below tell whether evaluating
    // the parts shared or replaced the variable's string.
    const Value held = *p;
    // The parts in the order the chain evaluates them, each as text (Null adds nothing).
    Value parts[maxLinks];
    std::size_t total = held.rawStr().size();
    // k runs from n - 1 down to 0, so right sides are evaluated in source order: a, then b.
    for (int k = n - 1; k >= 0; --k) {
        Value v = eval(links[k]->right, f);
        m_errAt = links[k];
        if (v.isObject())
            v = deref(*this, v);
        if (v.isNull())
            continue;
        if (oddBytes(v)) {
            // Bytes are joined to bytes: the rest of the chain goes the ordinary way.
            Value text = held;
            // The parts already turned to text are joined to the original first, then this part,
            // then the remaining right sides are evaluated and joined one by one.
            for (int j = n - 1; j > k; --j)
                text = binaryOp(Op::Concat, text, parts[j]);
            text = binaryOp(Op::Concat, text, v);
            for (int j = k - 1; j >= 0; --j) {
                Value w = eval(links[j]->right, f);
                m_errAt = links[j];
                if (w.isObject())
                    w = deref(*this, w);
                text = binaryOp(Op::Concat, text, w);
            }
            *p = std::move(text);
            return true;
        }
        if (!v.isString())
            v = Value::str(toStr(v));
        total += v.rawStr().size();
        // The limit is checked before anything is written, so the variable is untouched when this
        // raises.
        if (total > maxStringLength)
            raise(errOutOfMemory);
        parts[k] = std::move(v);
    }
    const std::size_t before = held.rawStr().size();
    // Two references means only the variable and held hold the string, and the variable still has
    // it, so it can grow in place.
    if (p->isString() && p->strObj() == held.strObj() && held.strObj()->refs == 2) {
        for (int k = n - 1; k >= 0; --k) {
            if (parts[k].isString())
                appendText(*p, parts[k].rawStr());
        }
        chargeCopy(total - before);
        return true;
    }
    // Otherwise a new string sized for total is built from the original and the parts, and the
    // variable replaced.
    Value text = Value::owning(StrObj::make(held.rawStr(), total));
    for (int k = n - 1; k >= 0; --k) {
        if (parts[k].isString())
            appendText(text, parts[k].rawStr());
    }
    chargeCopy(total);
    *p = std::move(text);
    return true;
}

// The test is evaluated once and items are tried in order; the first match runs its block. A Value
// item matches on equality and a Range item on a <= test <= b. An Is item goes through binaryOp
// with its operator. A Null on any side never matches.
Flow Interpreter::execSelect(const SSelect* s, Frame& f) {
    Value test = eval(s->test, f);
    if (test.isObject()) {
        m_errAt = s->test;
        test = deref(*this, test);
    }
    const bool testLiteral = s->test->kind == EK::Literal;
    for (std::size_t k = 0; k < s->cases.size(); ++k) {
        for (const CaseItem& item : s->cases[k]) {
            Value a = eval(item.a, f);
            m_errAt = item.a;
            if (a.isObject())
                a = deref(*this, a);
            bool match;
            if (item.kind == CaseItem::Value) {
                bool null;
                match = compareValues(test, a, null, testLiteral, item.a->kind == EK::Literal) == 0 && !null;
            } else if (item.kind == CaseItem::Range) {
                Value b = eval(item.b, f);
                m_errAt = item.b;
                if (b.isObject())
                    b = deref(*this, b);
                bool null1, null2;
                match = compareValues(test, a, null1, testLiteral, item.a->kind == EK::Literal) >= 0 &&
                        compareValues(test, b, null2, testLiteral, item.b->kind == EK::Literal) <= 0 &&
                        !null1 && !null2;
            } else {
                const Value r = binaryOp(item.op, test, a, testLiteral, item.a->kind == EK::Literal);
                match = !r.isNull() && toBool(r);
            }
            if (match)
                return execBlock(s->blocks[k], f);
        }
    }
    return execBlock(s->elseBlock, f);
}

// From, to and step are evaluated once, in that order, before the variable is resolved. Null
// raises, Empty counts as 0 and a string becomes a Double. When all three are whole-number kinds
// the loop counts in 64 bits; otherwise it steps the variable with Double comparisons.
Flow Interpreter::execFor(const SFor* s, Frame& f) {
    const auto number = [&](const Expr* e) {
        Value v = eval(e, f);
        m_errAt = e;
        if (v.isObject())
            v = deref(*this, v);
        if (v.isNull())
            raise(errInvalidNull);
        if (v.isString() || v.isEmpty())
            v = v.isEmpty() ? Value::integer(0) : Value::dbl(toDouble(v));
        if (!v.isNumeric())
            raise(errTypeMismatch);
        return v;
    };
    const Value from = number(s->from);
    const Value to = number(s->to);
    const Value stepValue = s->step ? number(s->step) : Value::integer(1);
    Value* var = variable(s->var, f, true);
    if (!var) {
        m_errAt = s->var;
        raise(errIllegalAssignment, static_cast<const EName*>(s->var)->name);
    }
    const auto isInt = [](const Value& v) {
        return v.type() == vtInteger || v.type() == vtLong || v.type() == vtByte || v.type() == vtBoolean;
    };
    if (isInt(from) && isInt(to) && isInt(stepValue)) {
        // The variable stays Integer while no bound is Long and the value fits 16 bits. If from is
        // 1 but to is a Long 40000, every value goes through fromInt64 from the start.
        const bool narrowType = from.type() != vtLong && to.type() != vtLong && stepValue.type() != vtLong;
        const std::int64_t end = to.rawInt(), inc = stepValue.rawInt();
        std::int64_t i = from.rawInt();
        const auto make = [narrowType](std::int64_t n) {
            if (narrowType && n >= -32768 && n <= 32767)
                return Value::integer(static_cast<int>(n));
            return Value::fromInt64(n);
        };
        *var = make(i);
        // A step of 0 counts as ascending and loops until the body exits or changes the variable.
        while (inc >= 0 ? i <= end : i >= end) {
            step();
            const Flow flow = execBlock(s->body, f);
            if (flow == Flow::ExitFor)
                break;
            if (flow != Flow::Normal)
                return flow;
            // The body may have assigned the variable, so counting resumes from its current value.
            const Value& cur = *var;
            if (cur.type() == vtInteger || cur.type() == vtLong) {
                i = cur.rawInt();
            } else {
                // The body may have put any number into the variable.
                const double d = std::floor(toDouble(cur));
                // A value outside 32 bits that is already past the end gets one last addition and
                // ends the loop; otherwise it raises errOverflow.
                if (!(d >= INT32_MIN && d <= INT32_MAX)) {
                    m_errAt = s;
                    if (!(inc >= 0 ? d > end : d < end))
                        raise(errOverflow);
                    *var = binaryOp(Op::Add, cur, stepValue);
                    break;
                }
                i = static_cast<std::int64_t>(d);
            }
            i += inc;
            *var = make(i);
        }
        return Flow::Normal;
    }
    // Each pass reads the variable back, so assignments in the body change the count. The addition
    // goes through binaryOp, so the variable keeps script arithmetic types.
    const double end = toDouble(to);
    const double inc = toDouble(stepValue);
    *var = from;
    for (;;) {
        const double cur = toDouble(*var);
        if (inc >= 0 ? cur > end : cur < end)
            break;
        step();
        const Flow flow = execBlock(s->body, f);
        if (flow == Flow::ExitFor)
            break;
        if (flow != Flow::Normal)
            return flow;
        m_errAt = s;
        *var = binaryOp(Op::Add, *var, stepValue);
    }
    return Flow::Normal;
}

// The collection is evaluated once. An array is walked from the copy held in collection: a write
// to the variable's array inside the body is then cloned by uniqueArray, and the walk is
// unchanged. An object enumerates into a vector first, so its loop walks a snapshot too.
Flow Interpreter::execForEach(const SForEach* s, Frame& f) {
    const Value collection = eval(s->collection, f);
    Value* var = variable(s->var, f, true);
    if (!var) {
        m_errAt = s->var;
        raise(errIllegalAssignment, static_cast<const EName*>(s->var)->name);
    }
    // Each item is copied into the variable before the body runs.
    const auto body = [&](const Value& item, Flow& out) {
        step();
        *var = item;
        const Flow flow = execBlock(s->body, f);
        if (flow == Flow::ExitFor)
            return false;
        if (flow != Flow::Normal) {
            out = flow;
            return false;
        }
        return true;
    };
    Flow out = Flow::Normal;
    if (collection.isArray()) {
        const ArrayObj* arr = collection.rawArray();
        for (std::size_t k = 0; k < arr->data.size(); ++k) {
            if (!body(arr->data[k], out))
                break;
        }
        return out;
    }
    m_errAt = s->collection;
    if (!collection.isObject() || !collection.rawObject())
        raise(errNotCollection);
    std::vector<Value> items;
    if (!collection.rawObject()->enumerate(*this, items))
        raise(errNotCollection);
    for (const Value& item : items) {
        if (!body(item, out))
            break;
    }
    return out;
}

// A top condition is tested before each pass, a bottom one after; While stops on false, Until on
// true. A condition that fails under Resume Next counts as true, which ends an Until loop and
// continues a While loop. With no condition only an exit leaves.
Flow Interpreter::execDo(const SDo* s, Frame& f) {
    for (;;) {
        if (s->atTop && s->condition) {
            const bool c = condition(s->condition, f);
            if (s->until ? c : !c)
                break;
        }
        step();
        const Flow flow = execBlock(s->body, f);
        if (flow == Flow::ExitDo)
            break;
        if (flow != Flow::Normal)
            return flow;
        if (!s->atTop && s->condition) {
            const bool c = condition(s->condition, f);
            if (s->until ? c : !c)
                break;
        }
    }
    return Flow::Normal;
}

// Each bound is an upper index, so a bound u gives u + 1 elements in its dimension, and -1 gives
// none. Example: Dim a(2, 3) makes 3 × 4 = 12 elements. The product is checked against
// maxArrayElements after each dimension.
void Interpreter::execDim(const SDim* s, Frame& f) {
    for (const DimItem& item : s->items) {
        std::vector<std::int32_t> upper;
        std::size_t total = 1;
        for (const Expr* b : item.bounds) {
            Value v = eval(b, f);
            m_errAt = b;
            if (v.isObject())
                v = deref(*this, v);
            const std::int32_t u = toLong(v);
            if (u < -1)
                raise(errSubscript);
            upper.push_back(u);
            total *= static_cast<std::size_t>(u + 1);
            if (total > maxArrayElements)
                raise(errOutOfMemory);
        }
        m_errAt = item.target;
        Value* p = variable(item.target, f, true);
        if (!p)
            raise(errIllegalAssignment, static_cast<const EName*>(item.target)->name);
        // An array with an element passed by reference in a running call cannot be redimensioned,
        // and a fixed array cannot be ReDimmed.
        if (p->isArray() && (p->rawArray()->locks > 0 || (s->kind == SK::ReDim && p->rawArray()->fixed)))
            raise(errArrayLocked);
        // ReDim Preserve keeps the data: the dimension count and every bound but the last must
        // match, and the element vector is resized, keeping existing elements at their positions.
        if (s->kind == SK::ReDim && s->preserve && p->isArray() && p->rawArray()->dims() > 0) {
            ArrayObj* arr = uniqueArray(*p);
            if (arr->dims() != static_cast<int>(upper.size()))
                raise(errSubscript);
            for (std::size_t k = 0; k + 1 < upper.size(); ++k) {
                if (arr->upper[k] != upper[k])
                    raise(errSubscript);
            }
            chargeCopy(total);
            arr->data.resize(total);
            arr->upper = upper;
            chargeMemory(arr);
            continue;
        }
        chargeCopy(total);
        auto* arr = new ArrayObj;
        Value made = Value::array(arr); // frees the array when the time runs out while it is made
        arr->upper = upper;
        // Dim a() declares a dynamic array without dimensions: every index is out of range.
        growItems(arr->data, upper.empty() ? 0 : total);
        chargeMemory(arr);
        // Only Dim with bounds makes a fixed array; ReDim, and Dim with empty parentheses, make
        // resizable ones.
        arr->fixed = s->kind == SK::Dim && !upper.empty();
        *p = std::move(made);
    }
}

// A locked array raises. The array is made unique so other holders keep their elements.
void Interpreter::execErase(const SErase* s, Frame& f) {
    Value* p = variable(s->target, f, false);
    m_errAt = s->target;
    if (!p || !p->isArray())
        raise(errTypeMismatch);
    if (p->rawArray()->locks > 0)
        raise(errArrayLocked);
    ArrayObj* arr = uniqueArray(*p);
    // A fixed array keeps its shape with each element reset to the default Value; a dynamic one is
    // replaced by an array with no dimensions.
    if (arr->fixed) {
        for (Value& v : arr->data)
            v = Value();
        return;
    }
    *p = Value::array(new ArrayObj);
}

// ---- class instances ----

ClassInstance::ClassInstance(Interpreter& owner, ClassDef* c)
    : interpreter(owner)
    , cls(c)
    , unit(c->unit->shared_from_this())
    , fields(c->fields.size()) {
    // Array fields get their arrays at construction. A field with bounds becomes a fixed array of
    // the product of (bound + 1) elements; one without bounds becomes an empty resizable one.
    // Other fields start as default Values, and the instance holds its class's unit.
    for (std::size_t i = 0; i < c->fields.size(); ++i) {
        const ClassField& field = c->fields[i];
        if (!field.isArray)
            continue;
        auto* arr = new ArrayObj;
        std::size_t total = 1;
        for (int b : field.bounds) {
            arr->upper.push_back(b);
            total *= static_cast<std::size_t>(b + 1);
        }
        arr->data.resize(field.bounds.empty() ? 0 : total);
        arr->fixed = !field.bounds.empty();
        fields[i] = Value::array(arr);
    }
}

// The class name as declared.
std::u16string ClassInstance::typeName() const {
    return cls->name;
}

// The member's index is cached in the Member node, keyed by the class serial, so a node used on
// instances of one class searches the map once. An instance of another class refreshes the cache.
const ClassMember* ClassInstance::find(const Member& member) const {
    const ClassMember* cm;
    if (member.cacheClass == cls->serial) {
        cm = &cls->members[static_cast<std::size_t>(member.cacheIndex)];
    } else {
        const auto it = cls->memberIndex.find(member.lname);
        if (it == cls->memberIndex.end())
            return nullptr;
        member.cacheClass = cls->serial;
        member.cacheIndex = it->second;
        cm = &cls->members[static_cast<std::size_t>(it->second)];
    }
    // Private members are reachable only through Me.
    return cm->isPublic || member.inside ? cm : nullptr;
}

// A field is returned, indexed by the arguments if there are any. A method or property getter runs
// with this instance as Me, and self keeps it alive for the call.
Value ClassInstance::get(Engine& e, const Member& member, Value** args, int count) {
    const ClassMember* cm = find(member);
    if (!cm)
        raise(errNoSuchMember, member.name);
    if (cm->field >= 0)
        return indexValue(e, fields[static_cast<std::size_t>(cm->field)], args, count, member.name);
    if (cm->method) {
        const Value self = Value::object(this);
        return interpreter.callProc(cm->method, this, args, count);
    }
    raise(errNoSuchMember, member.name);
}

// A field with no arguments is assigned through store. With arguments it is an element of an array
// field, or the default member of an object field. A property procedure takes the value as an
// extra last argument after the indexes.
void ClassInstance::put(Engine& e, const Member& member, Value** args, int count, const Value& value,
                        bool isSet) {
    const ClassMember* cm = find(member);
    if (!cm)
        raise(errNoSuchMember, member.name);
    if (cm->field >= 0) {
        Value& field = fields[static_cast<std::size_t>(cm->field)];
        if (count == 0) {
            interpreter.store(&field, value);
            return;
        }
        if (field.isArray()) {
            std::vector<Value> idx;
            for (int i = 0; i < count; ++i)
                idx.push_back(args[i]->isObject() ? deref(e, *args[i]) : *args[i]);
            interpreter.uniqueArray(field)->at(idx.data(), count) = value;
            return;
        }
        if (field.isObject() && field.rawObject()) {
            const Value obj = field;
            obj.rawObject()->putDefault(e, args, count, value);
            return;
        }
        raise(errTypeMismatch, member.name);
    }
    ProcDef* p = isSet ? cm->set : cm->let;
    // A plain assignment may use Property Set when there is no Let; a Set with only a Let is
    // reported as wrong arguments.
    if (!p)
        p = isSet ? nullptr : cm->set;
    if (!p)
        raise(isSet && cm->let ? errWrongArguments : errNoSuchMember, member.name);
    std::vector<Value*> all(args, args + count);
    // v is a copy, so a ByRef last parameter cannot write into the caller's value.
    Value v = value;
    all.push_back(&v);
    const Value self = Value::object(this);
    interpreter.callProc(p, this, all.data(), count + 1);
}

// Only a default member that is a method can be called this way; otherwise errNoSuchMember.
Value ClassInstance::getDefault(Engine&, Value** args, int count) {
    if (cls->defaultMember < 0)
        raise(errNoSuchMember);
    const ClassMember& cm = cls->members[static_cast<std::size_t>(cls->defaultMember)];
    if (!cm.method)
        raise(errNoSuchMember);
    const Value self = Value::object(this);
    return interpreter.callProc(cm.method, this, args, count);
}

// Needs a default member with a Let procedure; the value goes last, after the indexes.
void ClassInstance::putDefault(Engine&, Value** args, int count, const Value& value) {
    if (cls->defaultMember < 0)
        raise(errNoSuchMember);
    const ClassMember& cm = cls->members[static_cast<std::size_t>(cls->defaultMember)];
    if (!cm.let)
        raise(errNoSuchMember);
    std::vector<Value*> all(args, args + count);
    Value v = value;
    all.push_back(&v);
    const Value self = Value::object(this);
    interpreter.callProc(cm.let, this, all.data(), count + 1);
}

// Class_Terminate runs at the last release unless the interpreter is dying. refs is set to 1 so
// references taken during the call count and deletion is not reentered; errors in it are dropped.
// If the procedure stored Me somewhere, refs stays above zero and the instance lives on.
void ClassInstance::lastRelease() {
    if (cls->terminate && !interpreter.dying()) {
        refs = 1;
        try {
            interpreter.callProc(cls->terminate, this, nullptr, 0);
        } catch (const VbError&) {
        }
        if (--refs > 0)
            return;
    }
    delete this;
}

} // namespace vbs
