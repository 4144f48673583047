#pragma once
// The numeric values beyond integers and floats: a float whose position in
// its range goes through an outside transform, and a rational number.

#include "gui/app/uvalue.h"

// Maps a plain value to a position from 0 to 1 and back. Implemented outside
// the value classes.
class IValueTransform: public FUnknown
{
public:
	virtual float toNormalized (float plain) = 0;
	virtual float toPlain (float normalized) = 0;
};

// The transform slot of a value.
class IValueTransformHolder: public FUnknown
{
public:
	// Borrowed; may be null.
	virtual IValueTransform* getTransform () = 0;
	// The value keeps its own reference; a transform sets the range to its
	// plain values at 0 and 1.
	virtual void setTransform (IValueTransform* transform) = 0;

	static const FUID iid;
};

// A float value whose normalized position is the transform's business.
class UFloatTransformValue: public UFloatDefValue, public IValueTransformHolder
{
public:
	DECLARE_CMCLASS (UFloatTransformValue, UFloatDefValue)

	// A 0 to 1 value with default 0, then setTransform.
	explicit UFloatTransformValue (IValueTransform* transform);
	UFloatTransformValue (const UFloatTransformValue& other);
	~UFloatTransformValue () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return UValue::addRef (); }
	uint32 release () override { return UValue::release (); }

	CmObject* clone () override;
	void setNormalized (float value) override;
	float getNormalized () override;

	IValueTransform* getTransform () override { return transform; }
	void setTransform (IValueTransform* transform) override;

private:
	IValueTransform* transform;
};

// A numerator and a denominator, neither of them 0. The integer form packs
// them as numerator << 16 | denominator (16 bits).
class URationalValue: public UValue
{
public:
	DECLARE_CMCLASS (URationalValue, UValue)

	// 1/1.
	URationalValue ();
	URationalValue (const URationalValue& other);
	CmObject* clone () override;

	// The sign of a negative denominator moves to the numerator, so the pair
	// survives the packing; positive pairs pack as numerator << 16 | denominator.
	void setIntValue (int32 value) override;
	int32 getIntValue () override;
	int32 getMinValue () override { return 0; }
	int32 getMaxValue () override { return 100; }
	void decrement () override;
	void increment () override;
	void takeValueFrom (UValue* other) override;
	// "3/4"; "-3/4" when exactly one part is negative.
	void toString (String& text) override;

	virtual void setNumerator (int32 n);
	virtual void setDenominator (int32 d);
	virtual int32 getNumerator () { return numerator; }
	virtual int32 getDenominator () { return denominator; }
	virtual void setRational (int32 n, int32 d);
	virtual void getRational (int32& n, int32& d);
	virtual void setRationalAndEdit (int32 n, int32 d);
	// Zero parts become 1; with the positive-only flag a negative denominator
	// becomes 1, else a negative numerator does. Without it signs stay.
	virtual void normalizeRational (int32& n, int32& d);

	// IValue
	int32 getValueType () override { return 0; }
	// "n/d" or "n" (denominator 1); the last comma of each part is a point.
	tresult setText (const char16* text) override;

	bool isPositiveOnly () const { return (flags & 1) != 0; }

	// The object when it is of that class, else null; no reference added.
	static UFloatValue* castToFloatValue (CmObject* object);
	static URationalValue* castToRationalValue (CmObject* object);

private:
	int32 numerator;
	int32 denominator;
	uint16 flags;
};
