/*
 * Calls native functions with arguments and results that are texts on the interpreter's side. The
 * constructor reduces the declared types to a string of one-character codes, and Call follows it
 * to turn each text into native slots, make the call through libffi and turn the result back into
 * text. The call runs under a fault guard, so a crash in native code becomes a VAccessViolation
 * that names the module where possible. The table of module names is shared by all intrinsics and
 * protected by its own lock.
 */
#include "prototyper/VIntrinsic.h"

#include <dlfcn.h>
#include <ffi.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "operators/VConvert.h"
#include "prototyper/VFaultGuard.h"

constinit const VString VIntrinsic::VInvalidIntrinsic::Msg{
    u"Invalid intrinsic '%0'. The definition of the intrinsic uses not supported datatypes"};
constinit const VString VIntrinsic::VInvalidIntrinsic::Msg1{
    u"Invalid intrinsic '%0'. The list of parameter names does not match the list of parameter types"};
constinit const VString VIntrinsic::VAccessViolation::Msg1{
    u"Unexpected exception occurred. The intrinsic function '%0' has raised an access violation exception at the "
    u"address 0x%1. The exception has been caught by the Korvane and the execution has been aborted. Please report "
    u"this exception to your vendor or to Ombrel Systems GmbH."};
constinit const VString VIntrinsic::VAccessViolation::Msg2{
    u"Unexpected exception occurred. The intrinsic function '%0' has raised an access violation exception at the "
    u"offset 0x%1 within '%2'. The exception has been caught by the Korvane and the execution has been aborted. "
    u"Please report this exception to your vendor or to Ombrel Systems GmbH."};

namespace {

constinit const VString kCategory{u"intrinsic function"};
constinit const VString kVoid{u"void"};

struct VTypeCode {
  const char16_t* name;
  char16_t code;
};

// A code selects the conversion in AddArgument, ResultType and ResultText, so a new type needs a
// case in each of them that it can reach.
constexpr VTypeCode kTypeCodes[] = {
    {u"void", u'v'},   {u"int8", u'1'},  {u"int16", u'2'}, {u"int32", u'3'}, {u"uint8", u'4'},  {u"uint16", u'5'},
    {u"uint32", u'6'}, {u"int64", u'7'}, {u"uint64", u'8'}, {u"bool", u'b'}, {u"float", u'f'},  {u"char", u'c'},
    {u"handle", u'h'}, {u"color", u'o'}, {u"string", u's'}, {u"point", u'p'}, {u"rect", u'r'}, {u"object", u'*'},
};

// Names of modules by their load address; a module loaded twice is counted twice.
std::mutex gNamesLock;
std::multimap<const void*, VString> gNames;

// A name registered through NameModule wins over the loader's file name. The lock covers only the
// lookup, and the name is returned by value, so a later ForgetModule does not affect it.
VString ModuleName(const void* base, const char* loaderName) {
  {
    std::lock_guard lock(gNamesLock);
    auto found = gNames.find(base);
    if (found != gNames.end()) return found->second;
  }
  VString path = VString::FromUtf8(loaderName ? loaderName : "");
  // With "/usr/lib/libm.so" the last slash is at 8, which leaves "libm.so". Without a slash the -1
  // makes the whole text the name.
  int slash = -1;
  for (int i = 0; i < path.Length(); ++i)
    if (path[i] == u'/') slash = i;
  return path.Middle(slash + 1, path.Length() - slash - 1);
}

// One native argument; points and rects take several.
union VSlot {
  int32_t i32;
  uint32_t u32;
  int64_t i64;
  uint64_t u64;
  float f;
  const void* p;
};

// The arguments of one call, converted before the call is made. Strings and
// object names share one buffer sized for this call.
class VCallFrameBuilder {
public:
  explicit VCallFrameBuilder(size_t reserve) {
    slots_.reserve(reserve);
    types_.reserve(reserve);
  }

  void Add(ffi_type* type, VSlot slot) {
    slots_.push_back(slot);
    types_.push_back(type);
  }
  // Remembers the index of the slot about to be added and the text's offset. The pointer stays
  // null for now, since a growing buffer may move its characters.
  void AddText(size_t offset) {
    offsets_.push_back({slots_.size(), offset});
    Add(&ffi_type_pointer, VSlot{});
  }

  std::vector<char16_t>& Texts() { return texts_; }
  // Pointers into the text buffer are set only once it no longer grows.
  std::vector<void*> Values() {
    // To be called after the last Add: the result points into slots_, and the text pointers into
    // texts_. The builder must outlive the native call.
    for (auto [slot, offset] : offsets_) slots_[slot].p = texts_.data() + offset;
    std::vector<void*> values;
    for (VSlot& slot : slots_) values.push_back(&slot);
    return values;
  }
  std::vector<ffi_type*>& Types() { return types_; }

private:
  std::vector<VSlot> slots_;
  std::vector<ffi_type*> types_;
  std::vector<std::pair<size_t, size_t>> offsets_;
  std::vector<char16_t> texts_;
};

// Returns an offset, not a pointer, because a later text may move the buffer. If 6 characters
// decode to 4, seven places are taken, the terminating zero goes to place 4 and the last two stay
// unused.
size_t AppendText(std::vector<char16_t>& texts, const VString& text, bool decode) {
  size_t offset = texts.size();
  // A decoded literal is never longer than its text.
  texts.resize(offset + static_cast<size_t>(text.Length()) + 1);
  int stored = text.Length();
  if (decode)
    stored = ToString(text, texts.data() + offset, text.Length());
  else
    std::copy(text.View().begin(), text.View().end(), texts.begin() + static_cast<ptrdiff_t>(offset));
  texts[offset + static_cast<size_t>(stored)] = 0;
  return offset;
}

// Appends the slots of one argument. Integers narrower than 32 bits travel in 32-bit slots, and a
// rect takes the most slots, four.
void AddArgument(VCallFrameBuilder& frame, char16_t code, const VString& text) {
  switch (code) {
    case u'1':
    case u'2':
    case u'3':
      frame.Add(&ffi_type_sint32, VSlot{.i32 = ToInt32(text)});
      break;
    case u'4':
    case u'5':
    case u'6':
      frame.Add(&ffi_type_uint32, VSlot{.u32 = ToUInt32(text)});
      break;
    case u'7':
      frame.Add(&ffi_type_sint64, VSlot{.i64 = ToInt64(text)});
      break;
    case u'8':
      frame.Add(&ffi_type_uint64, VSlot{.u64 = ToUInt64(text)});
      break;
    case u'b':
      frame.Add(&ffi_type_sint32, VSlot{.i32 = ToBool(text) ? 1 : 0});
      break;
    case u'f':
      frame.Add(&ffi_type_float, VSlot{.f = ToFloat(text)});
      break;
    case u'c':
      frame.Add(&ffi_type_uint32, VSlot{.u32 = ToChar(text)});
      break;
    case u'h': {
      uint32_t handle = 0;
      ToHandle(text, &handle);
      frame.Add(&ffi_type_uint32, VSlot{.u32 = handle});
      break;
    }
    case u'o': {
      int red = 0, green = 0, blue = 0, alpha = 0;
      ToColor(text, &red, &green, &blue, &alpha);
      // Red goes into the lowest byte: red 1, green 2, blue 3 and alpha 4 give 0x04030201.
      // ResultText unpacks colors in the same order.
      uint32_t packed = static_cast<uint32_t>(red & 0xFF) | static_cast<uint32_t>(green & 0xFF) << 8 |
                        static_cast<uint32_t>(blue & 0xFF) << 16 | static_cast<uint32_t>(alpha & 0xFF) << 24;
      frame.Add(&ffi_type_uint32, VSlot{.u32 = packed});
      break;
    }
    // A point argument is two separate integers, whereas a point result comes back packed in one
    // 64-bit value.
    case u'p': {
      int x = 0, y = 0;
      ToPoint(text, &x, &y);
      frame.Add(&ffi_type_sint32, VSlot{.i32 = x});
      frame.Add(&ffi_type_sint32, VSlot{.i32 = y});
      break;
    }
    case u'r': {
      int corners[4] = {};
      ToRect(text, &corners[0], &corners[1], &corners[2], &corners[3]);
      for (int corner : corners) frame.Add(&ffi_type_sint32, VSlot{.i32 = corner});
      break;
    }
    case u's':
      frame.AddText(AppendText(frame.Texts(), text, true));
      break;
    case u'*':
      // An object name is passed as it stands; only strings are decoded.
      frame.AddText(AppendText(frame.Texts(), text, false));
      break;
    default:
      break;  // void and unknown codes place nothing
  }
}

ffi_type* ResultType(char16_t code) {
  switch (code) {
    case u'1':
    case u'2':
    case u'3':
    case u'b':
      return &ffi_type_sint32;
    case u'4':
    case u'5':
    case u'6':
    case u'c':
    case u'h':
    case u'o':
      return &ffi_type_uint32;
    case u'7':
      return &ffi_type_sint64;
    case u'8':
    // A point fits into one 64-bit register value. A rect does not: it is written to a buffer that
    // Call passes in, and the pointer returned for it is not read.
    case u'p':
      return &ffi_type_uint64;
    case u'f':
      return &ffi_type_float;
    case u'r':
    case u's':
    case u'*':
      return &ffi_type_pointer;
    default:
      return &ffi_type_void;
  }
}

// libffi widens small integer results to a full register.
union VResult {
  ffi_arg word;
  ffi_sarg signedWord;
  int64_t i64;
  uint64_t u64;
  float f;
  void* p;
};

// Cuts the widened result back to its declared width: a low word of 0xFFFFFFFF gives -1 for int8
// and 255 for uint8. Strings and objects never get here, since Call measures and converts them
// itself.
VString ResultText(char16_t code, const VResult& result, const int32_t* rect) {
  const auto low = static_cast<uint32_t>(result.word);
  switch (code) {
    case u'v':
      return kVoid;
    case u'1':
      return FromInt32(static_cast<int8_t>(low & 0xFF));
    case u'2':
      return FromInt32(static_cast<int16_t>(low & 0xFFFF));
    case u'3':
      return FromInt32(static_cast<int32_t>(low));
    case u'4':
      return FromUInt32(low & 0xFF);
    case u'5':
      return FromUInt32(low & 0xFFFF);
    case u'6':
      return FromUInt32(low);
    case u'7':
      return FromInt64(result.i64);
    case u'8':
      return FromUInt64(result.u64);
    case u'b':
      // Only the low byte counts, as the upper bits of the register may hold leftovers from a
      // function that returns a one-byte bool.
      return FromBool((low & 0xFF) != 0);
    case u'f':
      return FromFloat(result.f);
    case u'c':
      return FromChar(static_cast<char16_t>(low & 0xFFFF));
    case u'h':
      return FromHandle(low);
    case u'o':
      return FromColor(low & 0xFF, low >> 8 & 0xFF, low >> 16 & 0xFF, low >> 24 & 0xFF);
    case u'p':
      // The low half is x and the high half y: 0x0000000200000001 gives x 1 and y 2.
      return FromPoint(static_cast<int32_t>(result.u64 & 0xFFFFFFFF), static_cast<int32_t>(result.u64 >> 32));
    case u'r':
      return FromRect(rect[0], rect[1], rect[2], rect[3]);
    default:
      return VString();
  }
}

using VRelease = void (*)(void*);

// Names the module that holds the faulting instruction, else the bare address.
[[noreturn]] void ThrowFault(const VString& name, const void* address) {
  Dl_info where{};
  // The offset from the load address stays comparable between runs, while the bare address changes
  // with where the module was loaded. A null address skips the lookup and is reported as it is.
  if (address && dladdr(address, &where) && where.dli_fbase) {
    auto offset = static_cast<unsigned long long>(static_cast<const char*>(address) -
                                                  static_cast<const char*>(where.dli_fbase));
    throw VIntrinsic::VAccessViolation(VIntrinsic::VAccessViolation::Msg2.Format(
        name, VString::Hex(offset, 8), ModuleName(where.dli_fbase, where.dli_fname)));
  }
  auto bits = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address));
  throw VIntrinsic::VAccessViolation(VIntrinsic::VAccessViolation::Msg1.Format(name, VString::Hex(bits, 8)));
}

}  // namespace

// Rejects a definition before it can be called: differing counts of names and types, more than
// MaxTypes parameters, or a type without a code. A null entry point is accepted, which suits a
// subclass that overrides Call.
VIntrinsic::VIntrinsic(const VString& name, const VString& argumentTypes, const VString& parameterNames,
                       const VString& resultType, void* entryPoint, void* context)
    : VOperator(name, argumentTypes, parameterNames, resultType, seOk), entryPoint_(entryPoint), context_(context) {
  const VStringVector& types = GetParameterTypes();
  if (types.GetSize() != GetParameterNames().GetSize()) throw VInvalidIntrinsic(VInvalidIntrinsic::Msg1.Format(name));
  if (types.GetSize() > MaxTypes) throw VInvalidIntrinsic(VInvalidIntrinsic::Msg.Format(name));
  // The result code comes first and parameter i follows at i + 1: a void result with handle,
  // int32, int32 gives "vh33". Without parameters a "v" fills the place, so int64 alone gives
  // "7v".
  std::u16string codes(1, GetTypeCode(resultType));
  for (int i = 0; i < types.GetSize(); ++i) codes += GetTypeCode(types.Get(i));
  if (types.GetSize() == 0) codes += u'v';
  // GetTypeCode answers 0 for an unknown type, so one search covers the result and all parameters.
  if (codes.find(u'\0') != std::u16string::npos) throw VInvalidIntrinsic(VInvalidIntrinsic::Msg.Format(name));
  typeString_ = VString(codes.data(), codes.data() + codes.size());
}

VIntrinsic::VIntrinsic(const VIntrinsic& other) = default;

char16_t VIntrinsic::GetTypeCode(const VString& type) {
  for (const VTypeCode& entry : kTypeCodes)
    if (type == VString(entry.name)) return entry.code;
  return 0;
}

const VString& VIntrinsic::GetCategory() const { return kCategory; }

void VIntrinsic::NameModule(const void* base, const VString& fileName) {
  std::lock_guard lock(gNamesLock);
  gNames.emplace(base, fileName);
}

void VIntrinsic::ForgetModule(const void* base) {
  std::lock_guard lock(gNamesLock);
  auto found = gNames.find(base);
  // Erases by iterator and not by key: a module registered twice keeps its other entry until it is
  // forgotten again.
  if (found != gNames.end()) gNames.erase(found);
}

VString VIntrinsic::Call(const VStringVector& arguments) {
  const char16_t resultCode = typeString_.Length() > 0 ? typeString_[0] : u'v';
  // Room for four slots per argument, plus the rect buffer and the context.
  VCallFrameBuilder frame(static_cast<size_t>(arguments.GetSize()) * 4 + 2);
  int32_t rect[4] = {};
  // The address of the rect buffer goes ahead of the declared arguments, so the native function
  // must take it as its first parameter.
  if (resultCode == u'r') frame.Add(&ffi_type_pointer, VSlot{.p = rect});
  for (int i = 0; i < arguments.GetSize(); ++i) {
    const int at = i + 1;
    // An argument beyond the declared types gets code 0 and places nothing.
    AddArgument(frame, at < typeString_.Length() ? typeString_[at] : u'\0', arguments.Get(i));
  }
  // The context is passed last in every call, even when there are no other arguments.
  frame.Add(&ffi_type_pointer, VSlot{.p = context_});

  // Taken only now that all slots are placed, since another Add could move them.
  std::vector<void*> values = frame.Values();
  // Held by reference: libffi keeps the pointer to the type array in cif, so the array must live
  // until ffi_call is done.
  std::vector<ffi_type*>& types = frame.Types();
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(types.size()), ResultType(resultCode),
                   types.data()) != FFI_OK)
    throw VInvalidIntrinsic(VInvalidIntrinsic::Msg.Format(GetName()));

  VResult result{};
  // These two change after sigsetjmp; without volatile their values would be indeterminate after a
  // jump back.
  const char16_t* volatile chars = nullptr;
  volatile size_t length = 0;
  VFaultGuard guard;
  if (sigsetjmp(*guard.Arm(), 1) == 0) {
    ffi_call(&cif, FFI_FN(entryPoint_), &result, values.data());
    if (resultCode == u's' || resultCode == u'*') {
      chars = static_cast<const char16_t*>(result.p);
      // The length is measured while the guard is armed, because the pointer comes from native
      // code and reading through a bad one faults here.
      if (chars)
        while (chars[length]) length = length + 1;
    }
    guard.Disarm();
  } else {
    // The vectors were built before the guard was armed, so throwing from here still destroys them
    // in the normal way.
    ThrowFault(GetName(), guard.GetAddress());
  }

  if (resultCode != u's' && resultCode != u'*') return ResultText(resultCode, result, rect);
  // A null pointer is a valid answer: a string result becomes the literal of an empty string, an
  // object result an empty text.
  if (!chars) return resultCode == u's' ? FromString(u"", 0) : VString();
  VString text = resultCode == u's' ? FromString(chars, static_cast<int>(length))
                                    : VString(chars, chars + length);
  // Only string results carry a release function. The text is built first, because the release may
  // free the characters. With 8-byte pointers the block starts 8 / 2 = 4 characters before them.
  if (resultCode == u's') {
    // The release function sits in the pointer-sized slot before the characters.
    void* block = const_cast<char16_t*>(chars) - sizeof(void*) / sizeof(char16_t);
    // A second guard becomes the innermost one, as the first is disarmed by now. It covers reading
    // the function pointer as well as the call; a null pointer means there is nothing to release.
    VFaultGuard releaseGuard;
    if (sigsetjmp(*releaseGuard.Arm(), 1) == 0) {
      auto release = *static_cast<VRelease*>(block);
      if (release) release(block);
      releaseGuard.Disarm();
    } else {
      ThrowFault(GetName(), releaseGuard.GetAddress());
    }
  }
  return text;
}
