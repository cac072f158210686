/*
 * Reads PyTorch's data.pkl, the pickled state dict, without running Python. Reader interprets a
 * small set of pickle opcodes, keeping every value it makes in a deque and working with a stack, a
 * list of mark positions and a memo. Only four kinds of global are accepted (OrderedDict, two
 * torch rebuild functions and torch storage classes). A persistent id becomes a storage record
 * shared by key, and _rebuild_tensor_v2 yields a tensor record of storage, offset and shape;
 * read() turns the root dict into CheckpointTensor entries without touching tensor data. Malformed
 * input throws checkpointDamaged, and anything outside the accepted set throws unsafeCheckpoint or
 * unsafeArchive.
 */
#include "recognition/engine/import/StateDictPickle.h"

#include "recognition/engine/import/NemoImportError.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

namespace {

using Kind = NemoImportError::Kind;

// Bounds far above what the state dict of any speech model needs.
constexpr std::size_t maximumValues = 1'000'000;
// Caps the module and name lines of the GLOBAL opcode.
constexpr std::size_t maximumLineLength = 256;
// Tensors with more dimensions are refused as damaged.
constexpr int maximumDimensions = 8;

NemoImportError pickleDamaged(const QString& why)
{
    return NemoImportError(Kind::checkpointDamaged, QStringLiteral("data.pkl: ") + why);
}

// The only callables data.pkl may name; global() maps each accepted module and name to one of
// these.
enum class Callable {
    orderedDict,
    rebuildTensor,
    rebuildParameter,
    storageType,
};

// One record for every kind of pickled value. The type decides which fields hold data, and all
// pointers refer to values owned by the same Reader.
struct Value {
    enum class Type { none, boolean, integer, floating, text, tuple, list, dict, callable, storage, tensor };

    Type type = Type::none;
    std::int64_t integer = 0;         // integer, boolean
    std::string text;                 // text; the storage key of a storage
    std::vector<const Value*> items;  // tuple, list; a dict's keys and values, alternating
    Callable callable = Callable::orderedDict;
    TensorElementType elementType = TensorElementType::float32; // storage class, storage
    std::int64_t storageElements = 0;                           // storage
    const Value* storage = nullptr;                             // tensor
    std::int64_t storageOffset = 0;                             // tensor
    std::vector<std::int64_t> shape;                            // tensor
};

// torch storage class names and the element type each stores; a name not listed here is refused by
// global().
const std::map<std::string, TensorElementType> storageClasses = {
    {"FloatStorage", TensorElementType::float32},
    {"HalfStorage", TensorElementType::float16},
    {"BFloat16Storage", TensorElementType::bfloat16},
    {"DoubleStorage", TensorElementType::float64},
    {"LongStorage", TensorElementType::int64},
    {"IntStorage", TensorElementType::int32},
    {"ShortStorage", TensorElementType::int16},
    {"CharStorage", TensorElementType::int8},
    {"ByteStorage", TensorElementType::uint8},
    {"BoolStorage", TensorElementType::boolean},
};

// A storage key is the file name under data/, so it may only be 1 to 64 letters, digits or
// underscores; with no slash or dot it cannot lead out of data/.
bool isValidStorageKey(const std::string& key)
{
    if (key.empty() || key.size() > 64)
        return false;
    for (const char c : key) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!allowed)
            return false;
    }
    return true;
}

// A pickle interpreter limited to what a state dict needs. run() reads opcodes until STOP, values
// are made by make() and pushed as const pointers, and only mutableTop() writes to one already on
// the stack.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : m_data(reinterpret_cast<const unsigned char*>(bytes.constData()))
        , m_size(static_cast<std::size_t>(bytes.size()))
    {
    }

    const Value* run();

private:
    // Input
    unsigned char byte();
    // Returns the next count bytes and advances. Comparing against m_size - m_position, which
    // never goes below zero, avoids overflowing m_position + count for huge lengths.
    const unsigned char* take(std::uint64_t count);
    // Reads a little-endian unsigned number of 1 to 8 bytes: the bytes 01 02 give 0x0201, which is
    // 513.
    std::uint64_t unsignedLittle(int bytes);
    // Reads up to a newline, which is dropped. More than maximumLineLength characters, or the end
    // of the data, throws.
    std::string line();

    // Values
    Value* make(Value::Type type);
    void push(const Value* value);
    const Value* pop();
    const Value* top() const;
    std::vector<const Value*> popToMark();
    Value* mutableTop(Value::Type type, const char* opcode);

    // Opcodes that need more than a line
    void global(const std::string& module, const std::string& name);
    void persistentId();
    void reduce();
    void build();
    const Value* rebuildTensor(const std::vector<const Value*>& arguments);
    std::int64_t integerOf(const Value* value, const char* what) const;
    std::vector<std::int64_t> integerTuple(const Value* value, const char* what) const;

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    std::deque<Value> m_values; // owns every value; deque keeps their addresses
    std::vector<const Value*> m_stack;
    // The stack height at each open MARK, innermost last.
    std::vector<std::size_t> m_marks;
    // Memo slots set by BINPUT, LONG_BINPUT and MEMOIZE and read back by BINGET and LONG_BINGET.
    std::unordered_map<std::uint32_t, const Value*> m_memo;
    // Storages by key, so every tensor naming a key points at the same storage record.
    std::map<std::string, const Value*> m_storages;
};

unsigned char Reader::byte()
{
    return *take(1);
}

const unsigned char* Reader::take(std::uint64_t count)
{
    if (count > m_size - m_position)
        throw pickleDamaged(QStringLiteral("ends in the middle of an instruction"));
    const unsigned char* start = m_data + m_position;
    m_position += static_cast<std::size_t>(count);
    return start;
}

std::uint64_t Reader::unsignedLittle(int bytes)
{
    const unsigned char* data = take(static_cast<std::uint64_t>(bytes));
    std::uint64_t value = 0;
    for (int index = bytes - 1; index >= 0; --index)
        value = (value << 8) | data[index];
    return value;
}

std::string Reader::line()
{
    std::string text;
    for (;;) {
        const char c = static_cast<char>(byte());
        if (c == '\n')
            return text;
        if (text.size() >= maximumLineLength)
            throw pickleDamaged(QStringLiteral("a name is too long"));
        text.push_back(c);
    }
}

Value* Reader::make(Value::Type type)
{
    // Every value counts against maximumValues, which bounds the memory one file can make the
    // reader use.
    if (m_values.size() >= maximumValues)
        throw pickleDamaged(QStringLiteral("holds more values than a state dict can"));
    Value& value = m_values.emplace_back();
    value.type = type;
    return &value;
}

void Reader::push(const Value* value)
{
    m_stack.push_back(value);
}

const Value* Reader::pop()
{
    // A value at or below the innermost mark belongs outside the open sequence and cannot be
    // taken: after a MARK and two pushes, a third pop throws.
    if (m_stack.empty() || (!m_marks.empty() && m_stack.size() <= m_marks.back()))
        throw pickleDamaged(QStringLiteral("takes a value from an empty stack"));
    const Value* value = m_stack.back();
    m_stack.pop_back();
    return value;
}

const Value* Reader::top() const
{
    if (m_stack.empty() || (!m_marks.empty() && m_stack.size() <= m_marks.back()))
        throw pickleDamaged(QStringLiteral("reads an empty stack"));
    return m_stack.back();
}

std::vector<const Value*> Reader::popToMark()
{
    if (m_marks.empty())
        throw pickleDamaged(QStringLiteral("closes a sequence that was never opened"));
    const std::size_t mark = m_marks.back();
    m_marks.pop_back();
    // Everything above the innermost mark, in push order; the mark is closed.
    std::vector<const Value*> items(m_stack.begin() + static_cast<std::ptrdiff_t>(mark), m_stack.end());
    m_stack.resize(mark);
    return items;
}

Value* Reader::mutableTop(Value::Type type, const char* opcode)
{
    // The opcode's name goes into the message when the top value has another type.
    const Value* value = top();
    if (value->type != type)
        throw pickleDamaged(QStringLiteral("%1 on a value of the wrong kind").arg(QLatin1String(opcode)));
    // Every value was made by this reader; the stack only hands out read-only views of them.
    return const_cast<Value*>(value);
}

void Reader::global(const std::string& module, const std::string& name)
{
    // Each accepted global becomes a fresh callable value, and storage classes also carry their
    // element type for persistentId().
    Value* value = make(Value::Type::callable);
    if (module == "collections" && name == "OrderedDict") {
        value->callable = Callable::orderedDict;
    } else if (module == "torch._utils" && name == "_rebuild_tensor_v2") {
        value->callable = Callable::rebuildTensor;
    } else if (module == "torch._utils" && name == "_rebuild_parameter") {
        value->callable = Callable::rebuildParameter;
    } else if (module == "torch" && storageClasses.count(name) != 0) {
        value->callable = Callable::storageType;
        value->elementType = storageClasses.at(name);
    } else {
        throw NemoImportError(Kind::unsafeCheckpoint,
            QStringLiteral("data.pkl names %1.%2").arg(QString::fromStdString(module), QString::fromStdString(name)));
    }
    push(value);
}

std::int64_t Reader::integerOf(const Value* value, const char* what) const
{
    if (value->type != Value::Type::integer)
        throw pickleDamaged(QStringLiteral("%1 is not a whole number").arg(QLatin1String(what)));
    return value->integer;
}

std::vector<std::int64_t> Reader::integerTuple(const Value* value, const char* what) const
{
    if (value->type != Value::Type::tuple)
        throw pickleDamaged(QStringLiteral("%1 is not a tuple").arg(QLatin1String(what)));
    std::vector<std::int64_t> numbers;
    for (const Value* item : value->items)
        numbers.push_back(integerOf(item, what));
    return numbers;
}

// ('storage', <storage class>, key, location, element count): a storage saved as data/<key>.
void Reader::persistentId()
{
    // The id is popped and replaced by a storage value; all five parts are checked before anything
    // is made.
    const Value* id = pop();
    if (id->type != Value::Type::tuple || id->items.size() != 5 || id->items[0]->type != Value::Type::text
        || id->items[0]->text != "storage") {
        throw NemoImportError(Kind::unsafeCheckpoint, QStringLiteral("data.pkl refers to an object that is not a storage"));
    }
    const Value* storageClass = id->items[1];
    const Value* key = id->items[2];
    // items[1] must be a callable that global() made from a torch storage class.
    if (storageClass->type != Value::Type::callable || storageClass->callable != Callable::storageType)
        throw NemoImportError(Kind::unsafeCheckpoint, QStringLiteral("data.pkl refers to a storage of an unknown class"));
    if (key->type != Value::Type::text || !isValidStorageKey(key->text))
        throw NemoImportError(Kind::unsafeArchive, QStringLiteral("data.pkl names a storage outside data/"));
    // The location is checked for type only and is not kept.
    if (id->items[3]->type != Value::Type::text)
        throw pickleDamaged(QStringLiteral("a storage's location is not text"));
    const std::int64_t elements = integerOf(id->items[4], "a storage size");
    if (elements < 0)
        throw pickleDamaged(QStringLiteral("a storage has a negative size"));

    // Tensors sharing a storage name it with the same class and size.
    const auto known = m_storages.find(key->text);
    // A second reference to the same key reuses the first record, so tensors sharing a storage
    // share its pointer; a different class or size for that key throws.
    if (known != m_storages.end()) {
        if (known->second->elementType != storageClass->elementType || known->second->storageElements != elements)
            throw pickleDamaged(QStringLiteral("storage %1 is declared twice differently").arg(QString::fromStdString(key->text)));
        push(known->second);
        return;
    }
    Value* storage = make(Value::Type::storage);
    storage->text = key->text;
    storage->elementType = storageClass->elementType;
    storage->storageElements = elements;
    m_storages.emplace(storage->text, storage);
    push(storage);
}

// _rebuild_tensor_v2(storage, storage_offset, size, stride, requires_grad, backward_hooks[, metadata])
const Value* Reader::rebuildTensor(const std::vector<const Value*>& arguments)
{
    // Six arguments, or seven with metadata; requires_grad, backward_hooks and metadata are not
    // read.
    if (arguments.size() != 6 && arguments.size() != 7)
        throw pickleDamaged(QStringLiteral("a tensor is rebuilt with %1 arguments").arg(arguments.size()));
    const Value* storage = arguments[0];
    if (storage->type != Value::Type::storage)
        throw pickleDamaged(QStringLiteral("a tensor is rebuilt from something that is not a storage"));
    const std::int64_t offset = integerOf(arguments[1], "a storage offset");
    const std::vector<std::int64_t> shape = integerTuple(arguments[2], "a tensor size");
    const std::vector<std::int64_t> strides = integerTuple(arguments[3], "a tensor stride");
    if (shape.size() != strides.size() || shape.size() > maximumDimensions)
        throw pickleDamaged(QStringLiteral("a tensor's size and stride disagree"));

    // The element count is the product of the extents, checked for overflow before each
    // multiplication; any zero extent makes it 0.
    std::int64_t count = 1;
    for (const std::int64_t extent : shape) {
        if (extent < 0)
            throw pickleDamaged(QStringLiteral("a tensor has a negative size"));
        if (extent != 0 && count > std::numeric_limits<std::int64_t>::max() / extent)
            throw pickleDamaged(QStringLiteral("a tensor is too large"));
        count *= extent;
    }
    // Only row-major, contiguous layouts are accepted. Walking from the last dimension, each
    // stride must equal the product of the later extents, except for extents of 1, whose stride
    // never matters. For shape {3, 4} the strides must be {4, 1}, and a transposed view with
    // strides {1, 3} is refused. Empty tensors skip the check.
    if (count > 0) {
        std::int64_t expected = 1;
        for (std::size_t index = shape.size(); index-- > 0;) {
            if (shape[index] != 1 && strides[index] != expected) {
                throw NemoImportError(Kind::unsupportedModel,
                    QStringLiteral("data.pkl: a tensor is stored with gaps or transposed"));
            }
            expected *= shape[index];
        }
    }
    // This checks offset + count <= storageElements, written as a subtraction so that no sum can
    // overflow. A 10-element storage holds a 4-element tensor at offset 6 but not at 7.
    if (offset < 0 || offset > storage->storageElements || count > storage->storageElements - offset) {
        throw pickleDamaged(QStringLiteral("a tensor lies outside its storage %1").arg(QString::fromStdString(storage->text)));
    }

    Value* tensor = make(Value::Type::tensor);
    tensor->storage = storage;
    tensor->storageOffset = offset;
    tensor->shape = shape;
    return tensor;
}

void Reader::reduce()
{
    // The pickle pushes the callable and then its argument tuple, so they come off in reverse.
    const Value* arguments = pop();
    const Value* callable = pop();
    if (callable->type != Value::Type::callable)
        throw NemoImportError(Kind::unsafeCheckpoint, QStringLiteral("data.pkl calls something that is not a known callable"));
    if (arguments->type != Value::Type::tuple)
        throw pickleDamaged(QStringLiteral("a call's arguments are not a tuple"));
    switch (callable->callable) {
    case Callable::orderedDict:
        // OrderedDict() with no arguments makes an empty dict, filled later by SETITEM or
        // SETITEMS.
        if (!arguments->items.empty())
            throw pickleDamaged(QStringLiteral("an ordered dict is made with arguments"));
        push(make(Value::Type::dict));
        return;
    case Callable::rebuildTensor:
        push(rebuildTensor(arguments->items));
        return;
    case Callable::rebuildParameter:
        // _rebuild_parameter wraps a tensor; the tensor itself replaces the call, and the
        // remaining arguments are dropped.
        if (arguments->items.empty() || arguments->items[0]->type != Value::Type::tensor)
            throw pickleDamaged(QStringLiteral("a parameter is made from something that is not a tensor"));
        push(arguments->items[0]);
        return;
    // A call on a storage class leaves the switch and reaches the throw below.
    case Callable::storageType:
        break;
    }
    throw NemoImportError(Kind::unsafeCheckpoint, QStringLiteral("data.pkl calls a storage class"));
}

// The ordered dict of a state dict carries its modules' versions as `_metadata`; nothing else
// is built.
void Reader::build()
{
    // BUILD leaves the target on the stack; the state is checked to be a dict or None and then
    // dropped.
    const Value* state = pop();
    const Value* target = top();
    if (target->type != Value::Type::dict || (state->type != Value::Type::dict && state->type != Value::Type::none))
        throw NemoImportError(Kind::unsafeCheckpoint, QStringLiteral("data.pkl sets the state of an object"));
}

const Value* Reader::run()
{
    for (;;) {
        const unsigned char opcode = byte();
        switch (opcode) {
        case 0x80: { // PROTO
            // Protocols 2 to 5 are accepted, and the number does not change how later opcodes are
            // read.
            const int protocol = byte();
            if (protocol < 2 || protocol > 5)
                throw pickleDamaged(QStringLiteral("pickle protocol %1").arg(protocol));
            break;
        }
        case 0x95: // FRAME
            // The 8-byte frame length is skipped, and opcodes are read straight through frames.
            take(8);
            break;
        case '.': { // STOP
            // The result is the top value. Values left below it are ignored, but an unclosed MARK
            // throws.
            const Value* result = pop();
            if (!m_marks.empty())
                throw pickleDamaged(QStringLiteral("ends inside an open sequence"));
            return result;
        }
        case '(': // MARK
            // A mark is just the current stack height.
            m_marks.push_back(m_stack.size());
            break;
        case 'N': // NONE
            push(make(Value::Type::none));
            break;
        case 0x88: // NEWTRUE
        case 0x89: { // NEWFALSE
            Value* value = make(Value::Type::boolean);
            value->integer = opcode == 0x88 ? 1 : 0;
            push(value);
            break;
        }
        case 'J': { // BININT
            Value* value = make(Value::Type::integer);
            // BININT is a signed 32-bit number: the bytes FF FF FF FF give -1 through the int32
            // cast.
            value->integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(unsignedLittle(4)));
            push(value);
            break;
        }
        case 'K': // BININT1
        case 'M': { // BININT2
            Value* value = make(Value::Type::integer);
            // BININT1 and BININT2 are unsigned, from 0 to 255 and from 0 to 65535.
            value->integer = static_cast<std::int64_t>(unsignedLittle(opcode == 'K' ? 1 : 2));
            push(value);
            break;
        }
        case 0x8a: { // LONG1
            const int count = byte();
            if (count > 8)
                throw pickleDamaged(QStringLiteral("a whole number is too large"));
            // LONG1 holds a little-endian two's complement number of count bytes. A set top bit
            // means negative, so the higher bytes are filled with ones: one byte FF gives -1,
            // while one byte 7F stays 127. Eight bytes already fill the int64, and zero bytes mean
            // 0.
            std::uint64_t bits = count == 0 ? 0 : unsignedLittle(count);
            if (count > 0 && count < 8 && (bits >> (8 * count - 1)) != 0)
                bits |= ~std::uint64_t(0) << (8 * count); // negative: extend the sign
            Value* value = make(Value::Type::integer);
            value->integer = static_cast<std::int64_t>(bits);
            push(value);
            break;
        }
        case 'G': { // BINFLOAT, big-endian
            const unsigned char* data = take(8);
            std::uint64_t bits = 0;
            for (int index = 0; index < 8; ++index)
                bits = (bits << 8) | data[index];
            Value* value = make(Value::Type::floating);
            // A float keeps its raw IEEE bits in the integer field; it is not converted to double
            // here.
            value->integer = static_cast<std::int64_t>(bits);
            push(value);
            break;
        }
        case 'X': // BINUNICODE
        case 0x8c: // SHORT_BINUNICODE
        case 0x8d: { // BINUNICODE8
            // The length prefix is 4, 1 or 8 bytes. take() refuses a length longer than the data
            // left, so no large buffer is allocated before the check.
            const std::uint64_t length = unsignedLittle(opcode == 'X' ? 4 : opcode == 0x8c ? 1 : 8);
            const unsigned char* data = take(length);
            Value* value = make(Value::Type::text);
            value->text.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
            push(value);
            break;
        }
        case ')': // EMPTY_TUPLE
            push(make(Value::Type::tuple));
            break;
        case 0x85: // TUPLE1
        case 0x86: // TUPLE2
        case 0x87: { // TUPLE3
            // 0x85, 0x86 and 0x87 give 1, 2 and 3 items, popped last first so they keep their
            // pushed order.
            const int count = opcode - 0x84;
            Value* value = make(Value::Type::tuple);
            value->items.resize(static_cast<std::size_t>(count));
            for (int index = count - 1; index >= 0; --index)
                value->items[static_cast<std::size_t>(index)] = pop();
            push(value);
            break;
        }
        case 't': { // TUPLE
            Value* value = make(Value::Type::tuple);
            value->items = popToMark();
            push(value);
            break;
        }
        case ']': // EMPTY_LIST
            push(make(Value::Type::list));
            break;
        case 'l': { // LIST
            Value* value = make(Value::Type::list);
            value->items = popToMark();
            push(value);
            break;
        }
        case '}': // EMPTY_DICT
            push(make(Value::Type::dict));
            break;
        case 'd': { // DICT
            std::vector<const Value*> items = popToMark();
            // DICT takes keys and values alternately from the mark, so their number must be even.
            if (items.size() % 2 != 0)
                throw pickleDamaged(QStringLiteral("a dictionary has a key without a value"));
            Value* value = make(Value::Type::dict);
            value->items = std::move(items);
            push(value);
            break;
        }
        case 'a': { // APPEND
            const Value* item = pop();
            // APPEND adds the popped item to the list beneath it.
            mutableTop(Value::Type::list, "APPEND")->items.push_back(item);
            break;
        }
        case 'e': { // APPENDS
            const std::vector<const Value*> items = popToMark();
            Value* list = mutableTop(Value::Type::list, "APPENDS");
            list->items.insert(list->items.end(), items.begin(), items.end());
            break;
        }
        case 's': { // SETITEM
            const Value* value = pop();
            const Value* key = pop();
            Value* dict = mutableTop(Value::Type::dict, "SETITEM");
            // The key was pushed before the value, and the dict keeps them in that order,
            // alternating.
            dict->items.push_back(key);
            dict->items.push_back(value);
            break;
        }
        case 'u': { // SETITEMS
            const std::vector<const Value*> items = popToMark();
            if (items.size() % 2 != 0)
                throw pickleDamaged(QStringLiteral("a dictionary has a key without a value"));
            Value* dict = mutableTop(Value::Type::dict, "SETITEMS");
            dict->items.insert(dict->items.end(), items.begin(), items.end());
            break;
        }
        case 'c': { // GLOBAL
            // GLOBAL's module and name follow the opcode as two newline-terminated lines.
            const std::string module = line();
            const std::string name = line();
            global(module, name);
            break;
        }
        case 0x93: { // STACK_GLOBAL
            // STACK_GLOBAL takes the name from the top and the module from below it.
            const Value* name = pop();
            const Value* module = pop();
            if (name->type != Value::Type::text || module->type != Value::Type::text)
                throw pickleDamaged(QStringLiteral("a callable is named by something that is not text"));
            global(module->text, name->text);
            break;
        }
        case 'Q': // BINPERSID
            persistentId();
            break;
        case 'R': // REDUCE
            reduce();
            break;
        case 'b': // BUILD
            build();
            break;
        case 'q': // BINPUT
        case 'r': { // LONG_BINPUT
            // A 1- or 4-byte memo index; storing to an index again replaces the earlier value.
            const auto index = static_cast<std::uint32_t>(unsignedLittle(opcode == 'q' ? 1 : 4));
            m_memo[index] = top();
            break;
        }
        case 0x94: // MEMOIZE
            // MEMOIZE takes the next index after those stored, counted by the memo's size.
            m_memo[static_cast<std::uint32_t>(m_memo.size())] = top();
            break;
        case 'h': // BINGET
        case 'j': { // LONG_BINGET
            const auto index = static_cast<std::uint32_t>(unsignedLittle(opcode == 'h' ? 1 : 4));
            const auto found = m_memo.find(index);
            // A reference to an index never stored is treated as damage, not as a null value.
            if (found == m_memo.end())
                throw pickleDamaged(QStringLiteral("refers to a value it never stored"));
            push(found->second);
            break;
        }
        // Any other opcode is refused as unsafe rather than as damage.
        default:
            throw NemoImportError(Kind::unsafeCheckpoint,
                QStringLiteral("data.pkl uses the instruction 0x%1, which a state dict never needs")
                    .arg(static_cast<unsigned>(opcode), 2, 16, QLatin1Char('0')));
        }
    }
}

} // namespace

std::vector<CheckpointTensor> StateDictPickle::read(const QByteArray& pickle)
{
    Reader reader(pickle);
    const Value* root = reader.run();
    // The top-level object must be a dict, whether made by OrderedDict() or by EMPTY_DICT.
    if (root->type != Value::Type::dict)
        throw pickleDamaged(QStringLiteral("holds no dictionary of tensors"));

    std::vector<CheckpointTensor> tensors;
    std::set<std::string> names;
    // Dict items always come in pairs, so stepping by two reads each key with its value.
    for (std::size_t index = 0; index + 1 < root->items.size(); index += 2) {
        const Value* key = root->items[index];
        const Value* value = root->items[index + 1];
        if (key->type != Value::Type::text || value->type != Value::Type::tensor)
            throw pickleDamaged(QStringLiteral("holds an entry that is not a named tensor"));
        // A name seen twice throws rather than keeping either of the two tensors.
        if (!names.insert(key->text).second)
            throw pickleDamaged(QStringLiteral("names the tensor %1 twice").arg(QString::fromStdString(key->text)));
        CheckpointTensor tensor;
        tensor.name = key->text;
        // The storage record gives the key, element type and element count, while the offset and
        // shape come from the tensor.
        tensor.storageKey = value->storage->text;
        tensor.type = value->storage->elementType;
        tensor.storageElements = value->storage->storageElements;
        tensor.storageOffset = value->storageOffset;
        tensor.shape = value->shape;
        tensors.push_back(std::move(tensor));
    }
    return tensors;
}
