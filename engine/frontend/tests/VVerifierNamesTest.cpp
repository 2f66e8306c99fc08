// Automatic casts, typecasts, names, members and calls of the verifier.
#include "VerifierTesting.h"

namespace {

using Strings = std::vector<std::string>;

// Converts to UTF-8 so that names, casts and values from the tree can be compared with plain
// narrow literals.
std::string U(const VString& s) { return s.ToUtf8(); }

// Searching backwards from position 0 can match at index 0 and nowhere else, so a mismatch ends
// there without a scan of the whole text. A text shorter than the prefix gives false.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// --- Automatic casts and typecasts ---

TEST_F(VerifierTest, IntegerConstantsConvertSilentlyUnlessTheValueChanges) {
  // 100 lies within int8's -128 to 127, so the constant simply takes the type of the variable: the
  // initialiser is still the value 100, now with the cast int8, and no conversion node stands
  // above it.
  auto quiet = ExpectTree(u"var int8 x = 100;\ntrace x;");
  EXPECT_TRUE(quiet->Warnings().empty());
  EXPECT_EQ(U(quiet->tree->Declaration->Arguments->Value), "100");
  EXPECT_EQ(U(quiet->tree->Declaration->Arguments->Cast), "int8");
  // The constant is typed by its size before it is converted: 1000 exceeds 255, hence 'uint16' in
  // the message, and it exceeds int8's 127, hence the warning.
  EXPECT_EQ(ExpectTree(u"var int8 x = 1000;\ntrace x;")->Warnings(),
            Strings{"The conversion from type 'uint16' to 'int8' may lose data in the initialization of the "
                    "variable 'x'. To avoid this warning use an explicit typecast operator."});
  auto cast = ExpectTree(u"var int8 x = (int8) 1000;\ntrace x;");
  EXPECT_TRUE(cast->Warnings().empty());
  // The explicit cast wraps instead of warning: 1000 = 3 * 256 + 232, and the remaining low byte
  // 232 read as a signed int8 is 232 - 256 = -24.
  EXPECT_EQ(U(cast->tree->Declaration->Arguments->Value), "-24");
  // A constant of -1 is typed int8. The target is wider, so it is the sign and not the data that
  // is reported as at risk.
  EXPECT_EQ(ExpectTree(u"var uint32 u = -1;\ntrace u;")->Warnings(),
            Strings{"The conversion from type 'int8' to 'uint32' may lose the sign in the initialization of the "
                    "variable 'u'. To avoid this warning use an explicit typecast operator."});
  ExpectError(u"var int32 i = \"a\";",
              u"Can not cast from type 'string' to type 'int32' in the initialization of the variable 'i'. The both "
              u"types are not compatible. No automatic conversion possible.");
}

TEST_F(VerifierTest, ObjectsConvertOnlyTowardsTheirAncestors) {
  auto v = ExpectTree(u"var Core::Button b = null;\nvar Core::View v = b;\ntrace v;");
  // The silent conversion leaves a node of its own in the tree. Mind the token: tokObjectDownCast
  // stands for the step from a derived class to its ancestor, here from Button to View.
  EXPECT_EQ(v->tree->Next->Declaration->Arguments->Token, tokObjectDownCast);
  ExpectError(u"var Core::View v = null;\nvar Core::Button b = v;",
              u"Can not cast class 'Core::View' to class 'Core::Button' in the initialization of the variable 'b'. "
              u"Class 'Core::View' is not derived from 'Core::Button'. No automatic conversion possible.");
  // The generic object type says nothing about the class, so this direction needs the typecast
  // operator even though v could hold the value.
  ExpectError(u"var object o = null;\nvar Core::View v = o;",
              u"Can not cast the generic 'object' type to class 'Core::View' in the initialization of the variable "
              u"'v'. No automatic conversion possible. Use a typecast operator.");
}

TEST_F(VerifierTest, ExplicitObjectCasts) {
  const VString locals = u"var Core::View v = null;\nvar Core::Button b = null;\n";
  // Last() hands back the first operand of the closing trace statement here, and Next leads from
  // there to the operands after it.
  auto v = ExpectTree(locals + u"trace (Core::Button) v, (Core::View) b, (object) v;");
  const VExpression* e = v->Last();
  // Towards a derived class the cast becomes tokObjectCast and names its target class in Cast. The
  // two casts that follow go to an ancestor and to the generic object, and both give
  // tokObjectDownCast, the same token as the silent conversion.
  EXPECT_EQ(e->Token, tokObjectCast);
  EXPECT_EQ(U(e->Cast), "Core::Button");
  EXPECT_EQ(e->Next->Token, tokObjectDownCast);
  EXPECT_EQ(e->Next->Next->Token, tokObjectDownCast);
  ExpectError(locals + u"trace b, (Core::Other) v;",
              u"Can not cast class 'Core::View' to class 'Core::Other' in the typecast operator. The classes are not "
              u"related.");
}

TEST_F(VerifierTest, EnumerationConversions) {
  // An item's value becomes an int32 constant first, then the parameter's type.
  auto v = ExpectTree(u"Foo(1, Core::Color.Big);");
  // The source type reads 'uint16' and not 'int32' because the message goes by the size of the
  // constant, as it does for 1000 assigned to an int8. The place named is the inner 'enum' to
  // 'int8' step, not the argument of Foo.
  EXPECT_EQ(v->Warnings(), Strings{"The conversion from type 'uint16' to 'int8' may lose data in the 'enum' to 'int8' "
                                   "conversion. To avoid this warning use an explicit typecast operator."});
  const VString local = u"var Core::Color c = Core::Color.Red;\n";
  auto b = ExpectTree(local + u"var bool f = c;\ntrace f;");
  // A variable of enumeration type can't be folded, so its conversion to bool stays in the tree as
  // one direct node, without a detour over int32.
  EXPECT_EQ(b->tree->Next->Declaration->Arguments->Token, tokEnumToBoolCast);
  // The three operands cover a constant item, a variable of the same enumeration and a plain
  // number, which take different ways through the cast.
  auto casts = ExpectTree(local + u"trace (int8) Core::Color.Green, (int8) c, (int32) 5;");
  const VExpression* e = casts->Last();
  EXPECT_EQ(U(Sketch(e)), "Value 1");
  // The folded item shows int32, the type its value has on leaving the enumeration, and not the
  // int8 written in the cast.
  EXPECT_EQ(U(e->Cast), "int32");
  // For the variable the cast takes two steps: the inner node turns the enumeration into an int32,
  // and the operator int8(int32) around it narrows the result.
  EXPECT_EQ(U(e->Next->Name), "int8(int32)");
  ASSERT_NE(e->Next->Arguments, nullptr);
  EXPECT_EQ(e->Next->Arguments->Token, tokEnumToInt32Cast);
  EXPECT_EQ(U(Sketch(e->Next->Next)), "Value 5");
  // A cast to the operand's own type disappears.
  EXPECT_EQ(ExpectTree(u"var int32 i = 1;\ntrace (int32) i;")->Last()->Token, tokLocalVariable);
}

// --- Names and members ---

TEST_F(VerifierTest, NamesResolveLocalsFirstThenMembersThenLanguages) {
  // Count exists as a class variable too. The local one wins, and the warning tells that the
  // member can't be reached by its plain name any more.
  auto local = ExpectTree(u"var int32 Count = 1;\ntrace Count;");
  EXPECT_EQ(local->Last()->Token, tokLocalVariable);
  EXPECT_EQ(local->Warnings(), Strings{"The local variable 'Count' hides the variable 'Count' defined in the class."});
  // German is also the name of a language, yet it comes back as an int32 variable, since members
  // are looked up before languages. Default matches no local and no member and so ends as a
  // constant of type language.
  auto member = ExpectTree(u"trace German, Default;");
  EXPECT_EQ(member->Last()->Token, tokVariable);
  EXPECT_EQ(U(member->Last()->Cast), "int32");
  EXPECT_EQ(member->Last()->Next->Token, tokValue);
  EXPECT_EQ(U(member->Last()->Next->Cast), "language");
  ExpectError(u"trace Nothing;", u"Unknown identifier 'Nothing' found.");
}

TEST_F(VerifierTest, LocalArrays) {
  const VString local = u"array int32 arr[3, 4];\n";
  // The size is the product of the dimensions, 3 * 4 = 12, and is folded to an int32 constant.
  // Indices start at 0, so arr[2, 3] is the last item that is still accepted.
  auto v = ExpectTree(local + u"trace arr.size, arr[2, 3];");
  EXPECT_EQ(U(Sketch(v->Last())), "Value 12");
  EXPECT_EQ(U(v->Last()->Cast), "int32");
  EXPECT_EQ(v->Last()->Next->Token, tokLocalArray);
  ExpectError(local + u"arr.size = 1;",
              u"Assignment to read-only instant property 'size' in scope of the array 'arr'. The array property "
              u"'size' can be read only.");
  ExpectError(local + u"trace arr;", u"Missing '[' after the name of the local array 'arr'.");
  // The first dimension has 3 items with the indices 0 to 2, so 3 is one too far. Both indices are
  // constant, which lets the verifier find this without running the code.
  ExpectError(local + u"trace arr[3, 0];",
              u"Trying to access an item of the local array 'arr' out of the declared array size.");
  // The number of indices has to equal the number of declared dimensions; a single index is not
  // taken as a position in the flattened array.
  ExpectError(local + u"trace arr[1];",
              u"Wrong number of arguments in access to local array 'arr'. The array expects '2' arguments, but it "
              u"has been accessed with '1' arguments.");
}

TEST_F(VerifierTest, EnumerationItemsSetsAndConstants) {
  // Items and sets keep their symbolic text as value, with the type held in Cast. Max is replaced
  // by its number 5 in the narrow type int8, whereas Title stays a reference to the constant.
  auto v = ExpectTree(u"trace Core::Color.Red, Core::Flags[A, B], Core::Max, Core::Title;");
  const VExpression* e = v->Last();
  EXPECT_EQ(U(Sketch(e)), "Value Red");
  EXPECT_EQ(U(e->Cast), "Core::Color");
  EXPECT_EQ(U(Sketch(e->Next)), "Value [A,B]");
  EXPECT_EQ(U(e->Next->Cast), "Core::Flags");
  EXPECT_EQ(U(Sketch(e->Next->Next)), "Value 5");
  EXPECT_EQ(U(e->Next->Next->Cast), "int8");
  EXPECT_EQ(e->Next->Next->Next->Token, tokConstant);
  ExpectError(u"Core::Color.Red = 1;",
              u"Assignment to enumeration 'Core::Color.Red'. Enumerations are constant and they can not receive a "
              u"value.");
  ExpectError(u"trace Core::Color.Pink;",
              u"Unknown identifier 'Pink' used in scope of the enumeration type 'Core::Color'.");
  // A set is checked item by item: A is known, so the message names C alone. The next case fails
  // earlier, because Core::Color is an enumeration and brackets after a type name call for a set.
  ExpectError(u"trace Core::Flags[A, C];", u"Unknown set item 'C'.");
  ExpectError(u"trace Core::Color[A];", u"'Core::Color' is not a user defined set.");
  ExpectError(u"trace Core::Nothing;", u"Unknown definition 'Core::Nothing' found.");
}

TEST_F(VerifierTest, InstantPropertiesOfReadOnlyResults) {
  const VString local = u"var rect r = <0,0,4,4>;\n";
  // r.center yields a computed point and not a part of r that can be written to. Setting its x
  // would change a temporary value and leave r as it was, so the assignment is refused.
  ExpectError(local + u"r.center.x = 1;",
              u"Assignment to instant property 'x' in scope of a read only expression resulting from the instant "
              u"property 'center'.");
  auto v = ExpectTree(local + u"r.x = 1;\ntrace r;");
  // Here the property belongs directly to a local variable. The left operand of the assignment
  // then carries the name of the writing operator, which is the reading name with a '=' at its
  // end.
  EXPECT_EQ(U(v->tree->Next->Expression->Arguments->Name), "rect.x=");
  // Two numbers in angle brackets make a point, whereas the four used for r make a rect, so the
  // unknown property is reported for 'point'.
  ExpectError(u"trace <0,0>.q;", u"Unknown instant property 'q' used in scope of the type 'point'.");
}

// --- Calls ---

TEST_F(VerifierTest, MethodCalls) {
  auto v = ExpectTree(u"Foo(1, 2);");
  EXPECT_EQ(v->tree->Expression->Token, tokMethod);
  EXPECT_EQ(U(v->tree->Expression->Cast), "int32");
  ExpectError(u"Foo(1);",
              u"Wrong number of arguments in call to the method 'Core::View.Foo()'. The method expects '2' arguments, "
              u"but it has been called with '1' arguments.");
  // Init, ReInit and Done are caught by name and get a message of their own. A name that is
  // neither one of these nor a known method ends in the general error for Nowhere below.
  ExpectError(u"Init();",
              u"Illegal call to the 'Init()' constructor. The constructors will be called automatically when objects "
              u"are created. You may not call constructors explicitly from your code.");
  ExpectError(u"ReInit();",
              u"Illegal call to the 'ReInit()' re-constructor. The re-constructors will be called automatically when "
              u"the language variant is changed. You may not call the re-constructors explicitly from your code.");
  ExpectError(u"Done();",
              u"Illegal call to the 'Done()' destructor. The destructors will be called automatically when objects "
              u"are destroyed by Garbage Collector. You may not call the destructors explicitly from your code.");
  ExpectError(u"Nowhere();", u"Call to an unknown method 'Nowhere()'.");
}

TEST_F(VerifierTest, SuperCalls) {
  // member names the method whose body is being verified. It keeps its value from one verification
  // to the next, so it must be set before the call that depends on it.
  member = u"Core::View.Init";
  ExpectError(u"super();",
              u"Illegal 'super()' call used in the body of the 'Init()' constructor. The super class version of the "
              u"constructor will be called automatically when an object is created. An explicit 'super()' call is "
              u"superfluous and not allowed here.");
  // member and owner have to change together: owner is the class in which super() looks for an
  // ancestor, and Core::Root has none.
  member = u"Core::Root.Update";
  owner = u"Core::Root";
  ExpectError(u"return super();", u"No 'super()' call possible. The current class 'Core::Root' has no ancestors.");
  member = u"Core::Button.Update";
  owner = u"Core::Button";
  auto v = ExpectTree(u"return super();");
  // super() takes its type from the inherited method, here bool, which fits the return statement
  // around it. Its compliance is 0, the same as for an ordinary method call.
  EXPECT_EQ(U(v->tree->Expression->Cast), "bool");
  EXPECT_EQ(v->compliance, 0);
}

TEST_F(VerifierTest, FunctionsAndInstantConstructors) {
  // color() with constant arguments is folded into a single value. For math_max() the int32
  // variant is chosen although 2.5 is a float, so the second argument is converted and its
  // fraction is reported as lost.
  auto v = ExpectTree(u"trace color(1, 2, 3), math_max(1, 2.5);");
  const VExpression* e = v->Last();
  EXPECT_EQ(e->Token, tokValue);
  EXPECT_EQ(U(e->Cast), "color");
  EXPECT_EQ(U(e->Next->Name), "math_max(int32)");
  EXPECT_EQ(U(e->Next->Arguments->Next->Cast), "int32");
  EXPECT_EQ(v->Warnings(),
            Strings{"The conversion from type 'float' to 'int32' may lose data in the argument 'aValue2' in "
                    "invocation of the function 'math_max()'. To avoid this warning use an explicit typecast "
                    "operator."});
  ExpectError(u"trace math_max();", u"Missing arguments in the invocation of the function 'math_max()'.");
}

// --- Destructor safety ---

TEST_F(VerifierTest, DestructorComplianceOfBodies) {
  // The scale runs from 1 for a body that does nothing, over 0 for one that calls a method, down
  // to -1 for one that creates an object or reads Owner.
  EXPECT_EQ(ExpectTree(u";")->compliance, 1);
  EXPECT_EQ(ExpectTree(u"Foo(1, 2);")->compliance, 0);
  EXPECT_EQ(ExpectTree(u"trace new Core::View;")->compliance, -1);
  EXPECT_EQ(ExpectTree(u"trace Owner;")->compliance, -1);
}

TEST_F(VerifierTest, UnsafeAccessInsideTheDestructor) {
  // Both settings are needed: member supplies the 'Done()' of the messages, and inDestructor turns
  // on the checks that refuse unsafe code.
  member = u"Core::View.Done";
  inDestructor = 1;
  // An entry joins class and method with a '|'. Level itself is not listed: reading it runs
  // OnGetLevel, and that method decides.
  context.unsafe = {u"Core::View|OnGetLevel"};
  // The check uses Verify with StartsWith, since the message goes on after the part that matters
  // here.
  EXPECT_TRUE(StartsWith(Verify(u"trace Level;")->FirstError(),
                         "Unsafe access to the property 'Level' from the 'Done()' destructor. The associated method "
                         "'OnGetLevel' implements code"));
  // A plain assignment runs OnSetLevel and leaves OnGetLevel alone, so it passes while only the
  // reading method is listed as unsafe.
  ExpectTree(u"Level = 1;");
  // The increment reads Level before it writes it back, so one unsafe accessor is enough to refuse
  // it. The getter is reported here; with the list changed below, the setter is.
  EXPECT_TRUE(StartsWith(Verify(u"Level++;")->FirstError(),
                         "Unsafe access to the property 'Level' from the 'Done()' "
                         "destructor. The associated method 'OnGetLevel'"));
  context.unsafe = {u"Core::View|OnSetLevel"};
  EXPECT_TRUE(StartsWith(Verify(u"Level++;")->FirstError(),
                         "Unsafe access to the property 'Level' from the 'Done()' "
                         "destructor. The associated method 'OnSetLevel'"));
  // The operator new is refused by itself: the list holds nothing but OnSetLevel at this point,
  // and that plays no part in this body.
  ExpectError(u"trace new Core::View;",
              u"Unsafe usage of the 'new' operator within the 'Done()' destructor. It is not allowed to create new "
              u"objects during an active garbage collection.");
  context.unsafe = {u"Core::View|Foo"};
  EXPECT_TRUE(StartsWith(Verify(u"Foo(1, 2);")->FirstError(),
                         "Unsafe invocation of the method 'Foo()' from the "
                         "'Done()' destructor."));
}

TEST_F(VerifierTest, NativeExpressionsInThePrototyper) {
  context.prototyper = 1;
  // In prototyping mode native code can't run, so an expression with a type is replaced by a
  // default value of that type, 0 for int32, and each of the two native expressions draws a
  // warning.
  auto v = ExpectTree(u"var int32 i = int32 [< get() >];\ntrace i;\nvoid [< run() >];");
  const VExpression* value = v->tree->Declaration->Arguments;
  EXPECT_EQ(value->Token, tokValue);
  EXPECT_EQ(U(value->Value), "0");
  // Checked with ASSERT because the next lines index into the list.
  ASSERT_EQ(v->Warnings().size(), 2u);
  EXPECT_TRUE(StartsWith(v->Warnings()[0], "Native code expression ' get() ' found during the prototyping."));
  EXPECT_NE(v->Warnings()[0].find("assumes the value '0' for its result."), std::string::npos);
  // A void one leaves nothing to run.
  EXPECT_EQ(v->tree->FindLast()->Token, tokNOP);
  // Outside the prototyper the same native expression stays in the tree as it is.
  context.prototyper = 0;
  EXPECT_EQ(ExpectTree(u"var int32 i = int32 [< get() >];\ntrace i;")->tree->Declaration->Arguments->Token,
            tokNativeExpression);
}

}  // namespace

namespace {

// --- Keywords, references, styles and the index operator ---

TEST_F(VerifierTest, KeywordsReferencesAndStyles) {
  auto v = ExpectTree(u"styles = [Dark];\ntrace this, pure Caption, classof this, Caption[0];");
  // One unsafe access settles the result for the whole body, whatever the other operands
  // contribute.
  EXPECT_EQ(v->compliance, -1);
  // The left operand comes first in Arguments, so its Next is the assigned set. Dark is found
  // without a type name in front, and an unknown item such as Light below is reported like any
  // unknown identifier.
  EXPECT_EQ(U(Sketch(v->tree->Expression->Arguments->Next)), "Value [Dark]");
  const VExpression* e = v->Last();
  EXPECT_EQ(U(e->Cast), "Core::View");
  EXPECT_EQ(e->Next->Token, tokPure);
  EXPECT_EQ(U(e->Next->Cast), "string");
  EXPECT_EQ(U(e->Next->Next->Cast), "class");
  // Reading a character is an operator call with string and index as operands and char as result.
  // It works on a property too; the restriction tested below concerns writing.
  EXPECT_EQ(U(e->Next->Next->Next->Name), "[](string,int32)");
  EXPECT_EQ(U(e->Next->Next->Next->Cast), "char");
  ExpectError(u"styles = [Light];", u"Unknown identifier 'Light' found.");
  // Count is a plain variable. Both 'pure' and the prefix '^' need a property, so each of them
  // refuses it with its own message.
  ExpectError(u"trace pure Count;", u"The identifier 'Count' after 'pure' keyword is not a property name.");
  ExpectError(u"trace ^Count;", u"Expected property name right to the reference operator '^'.");
  ExpectError(u"Caption[0] = 'a';",
              u"Illegal usage of the index operator '[]' to modify a string. Starting with version 8.20 the "
              u"assignment to a string character via '[]' index operator can be performed only if the string is "
              u"stored in a local variable. If you intend to modify a string stored e.g. in a property, copy the "
              u"string first in a locally declared variable, then apply the desired modifications on it and finally "
              u"assign the resulting string back to the original property.");
  auto local = ExpectTree(u"var string s = Caption;\ns[0] = 'a';\ntrace s;");
  // With the string copied into a local variable the write is allowed, and the left operand names
  // the writing operator, again marked by the '=' at the end.
  EXPECT_EQ(U(local->tree->Next->Expression->Arguments->Name), "[](string,int32)=");
}

TEST_F(VerifierTest, ReferencesAndIndirection) {
  auto v = ExpectTree(u"var ^int32 r = ^Level;\ntrace r^;");
  // The '^' is part of the type name in Cast. Applying the operator after r takes it off again, so
  // r^ has the plain type int32.
  EXPECT_EQ(U(v->tree->Declaration->Cast), "^int32");
  EXPECT_EQ(v->Last()->Token, tokIndirection);
  EXPECT_EQ(U(v->Last()->Cast), "int32");
  EXPECT_EQ(v->compliance, -1);
  ExpectError(u"var int32 i = 1;\ntrace i^;",
              u"Illegal usage of the indirection operator '^'. The expression left to the operator does not "
              u"evaluate to a reference. No indirection possible.");
}

}  // namespace
