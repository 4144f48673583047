#pragma once
// UStringValue: a value holding one editable text, the model of text fields.

#include "base/fstring.h"
#include "gui/app/uvalue.h"

// Reads 1 through getIntValue while its text is not empty.
class UStringValue: public UValue
{
public:
	DECLARE_CMCLASS (UStringValue, UValue)

	// Null gives the empty text.
	explicit UStringValue (const char16* text = nullptr);
	UStringValue (const UStringValue& other);
	CmObject* clone () override;

	int32 getIntValue () override;
	void toString (String& text) override;
	// Another string value's text, then an edit.
	void takeValueFrom (UValue* other) override;
	// The text; reading reports an edit and a change.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// The text under "String".
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;

	virtual String& getString () { return text; }

	// IValue: the text is stored (a change when it differs) and an edit
	// reported either way.
	tresult setText (const char16* text) override;
	int32 getValueType () override { return 3; }

	// A change only when the text differs.
	void setString (const char16* newText);
	UStringValue& operator= (const char16* newText);
	// setString, then an edit in every case.
	void setStringAndEdit (const char16* newText);

private:
	String text;
};
