#pragma once
// CmVariant, one value of a type chosen at run time, and the small expression
// trees that compute with variants.

#include "collect/cmobject.h"

class String;
class TaggedValue;
class UValue;

// An integer, a double, an 8-bit or 16-bit text or an object. A text or object
// is either borrowed (the caller keeps it alive while the variant holds it) or
// owned (the owner bit: a heap copy of the text, one reference of the object),
// and what is owned goes with clear. Copies own: texts are duplicated and
// objects cloned. One thread at a time.
class CmVariant: public CmObject
{
public:
	DECLARE_CMCLASS (CmVariant, CmObject)

	// The type word: one kind flag (0 for empty) and, for texts and objects,
	// the owner bit.
	enum Type : uint16
	{
		kEmpty = 0,
		kInteger = 1,
		kObject = 2,
		kFloat = 4,
		kText8 = 8,
		kText16 = 16,
		kOwner = 32
	};

	CmVariant ();
	explicit CmVariant (int32 value);
	explicit CmVariant (double value);
	explicit CmVariant (const char16* text);  // borrows the text
	CmVariant (const CmVariant& other);
	~CmVariant () override;

	CmVariant& operator= (const CmVariant& other);

	// Gives up what the variant owns; the type becomes empty.
	void clear ();
	// With copy a non-null text is duplicated and owned, otherwise borrowed.
	void setText8 (const char8* text, bool copy);
	void setText16 (const char16* text, bool copy);
	// Borrows the framework object behind the pointer; null stays a null object.
	void setObject (FUnknown* object);
	// A borrowed non-null text becomes an owned copy.
	void makeOwnCopy ();
	void setOwner (bool state);

	uint16 getType () const { return type & ~kOwner; }
	bool isText () const { return (type & (kText8 | kText16)) != 0; }
	bool isOwner () const { return (type & kOwner) != 0; }

	// Borrowed; null unless the variant holds an object (of that class).
	CmObject* getObject () const;
	CmObject* getObject (FClassName className) const;
	// The 16-bit text, or an empty text; valid while the variant holds it.
	const char16* getText16 () const;
	// Any type read as a number; what cannot be read gives 0.
	int64 getInteger () const;
	double getFloat () const;
	bool isTrue () const { return getInteger () != 0; }

	// The text form; false, text unchanged, when the variant has none.
	bool toString (String& text) const;
	bool equals (const CmVariant& other) const;
	// Negative, 0 or positive; see the source for which sizes occur.
	int32 compareTo (const CmVariant& other) const;

	// A tagged value that borrows the text, or owns a reference of the object.
	TaggedValue toTaggedValue () const;
	// Into a value of the caller: texts and objects are owned when the value
	// owned what it held before, borrowed otherwise.
	void storeInTaggedValue (TaggedValue& value) const;
	// Texts are copied; an object is owned when the tagged value owned it.
	void setFromTaggedValue (const TaggedValue& value);
	// Sets the value object through its own setters. A null value is ignored.
	void storeInValue (UValue* value) const;

	// CmObject: another variant by equals and compareTo.
	bool isEqual (CmObject* other) override;
	int32 compare (CmObject* other) override;
	// "type" (the type word, owner bit included), then by type: the object as
	// "obj" (pointed to, when not null), the double as "fValue", a text as
	// "str" in its width, otherwise the 64 bits as "lValue". Restoring owns
	// what it reads (an object with the tree's reference, a copy of a text);
	// false, the variant empty, when "type" is missing.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	CmObject* clone () override;

private:
	void setBits (uint16 newType, int64 bits);

	uint16 type;
	int64 value;  // the integer, or the bits of the double or the pointer
};

// The object when it is a CmVariant (or derived), else null. Adds no reference.
CmVariant* castToCmVariant (CmObject* object);

class CmVariantConstant;
class CmVariantOperator;

// Called back by a node's accept.
class CmVariantExpressionVisitor
{
public:
	virtual ~CmVariantExpressionVisitor () {}
	virtual void visitConstant (CmVariantConstant* constant) = 0;
	virtual void visitOperator (CmVariantOperator* node) = 0;
};

// A node of an expression tree. Plain object: a parent owns its children and
// destroys them with itself.
class CmVariantExpression
{
public:
	virtual ~CmVariantExpression () {}
	// Writes the value into result and answers it; context is handed down to
	// the children untouched.
	virtual CmVariant& evaluate (CmVariant& result, void* context) = 0;
	virtual void getText (String& text) = 0;
	// A deep copy owned by the caller; null when memory ran out.
	virtual CmVariantExpression* clone () = 0;
	virtual void accept (CmVariantExpressionVisitor& visitor) = 0;
	virtual CmVariantExpression* getLeft () { return nullptr; }
	virtual CmVariantExpression* getRight () { return nullptr; }
};

// A leaf holding one variant.
class CmVariantConstant: public CmVariantExpression
{
public:
	explicit CmVariantConstant (const CmVariant& value);

	CmVariant& evaluate (CmVariant& result, void* context) override;
	// The variant's text form; empty when it has none.
	void getText (String& text) override;
	CmVariantExpression* clone () override;
	void accept (CmVariantExpressionVisitor& visitor) override;

	const CmVariant& getValue () const { return value; }

private:
	CmVariant value;
};

// Arithmetic, comparison and logic over two operands. Operands are evaluated
// right first, then left.
class CmVariantOperator: public CmVariantExpression
{
public:
	enum Code : int32
	{
		kNone = 0,
		kAdd = 1,
		kSubtract = 2,
		kMultiply = 3,
		kDivide = 4,
		kGreater = 5,
		kLess = 6,
		kEqual = 7,
		kNotEqual = 8,
		kAnd = 9,
		kOr = 10,
		kMatch = 11,
		kJoin = 12
	};

	explicit CmVariantOperator (int32 code);
	// The operands become new constants.
	CmVariantOperator (const CmVariant& left, int32 code, const CmVariant& right);
	~CmVariantOperator () override;

	// Codes 1 to 4 give a double ("/" by 0 gives 0.0), codes 5 to 10 the
	// integer 1 or 0; a missing operand or any other code the integer 0.
	CmVariant& evaluate (CmVariant& result, void* context) override;
	// The symbol of codes 1 to 10, else empty.
	void getText (String& text) override;
	CmVariantExpression* clone () override;
	void accept (CmVariantExpressionVisitor& visitor) override;
	CmVariantExpression* getLeft () override { return left; }
	CmVariantExpression* getRight () override { return right; }

	// Take over the node (may be null) and destroy the one replaced.
	void setLeft (CmVariantExpression* node);
	void setRight (CmVariantExpression* node);

	CmVariantOperator (const CmVariantOperator&) = delete;
	CmVariantOperator& operator= (const CmVariantOperator&) = delete;

protected:
	// Gives the copy clones of both operands; null, copy destroyed, when one
	// could not be made.
	CmVariantOperator* cloneOperandsInto (CmVariantOperator* copy);

	int32 code;
	CmVariantExpression* left;
	CmVariantExpression* right;
};

// The operator with pattern matching and joining of texts besides.
class CmVariantTextOperator: public CmVariantOperator
{
public:
	explicit CmVariantTextOperator (int32 code);
	CmVariantTextOperator (const CmVariant& left, int32 code, const CmVariant& right);

	// A code of 0 or a missing operand gives an empty variant. "=~": 1 when the
	// left text matches the right one as a wildcard pattern, any case; ".": the
	// two text forms joined, as a 16-bit text. Other codes as the operator.
	CmVariant& evaluate (CmVariant& result, void* context) override;
	// The symbols of codes 11 and 12 too.
	void getText (String& text) override;
	// Stays a text operator.
	CmVariantExpression* clone () override;

	// The code whose symbol is the text, byte for byte; 0 for none.
	static int32 operatorCode (const char8* text);
	// A new node without operands, owned by the caller; null when memory ran out.
	static CmVariantTextOperator* createTextOperator (int32 code);
};
