/*
 * Keeps named settings and moves each between the program, an edit view, a preset (FAttributes)
 * and the defaults pool. GPreferenceValue works on value and, while a view is open, on a separate
 * editValue that apply copies back; its callback links value to the program, mode 0 filling the
 * value and mode 1 taking it over. GPrefBoolValue ties the same scheme to a plain bool, and
 * GPathPreference does similar work for a path object. setLocation must come before
 * storeToSettings and restoreFromSettings, which do nothing without folder and key. closeView ends
 * the editing that createView started.
 */
#include "graphed/gpreference.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fonetime.h"
#include "gui/app/languagetable.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uview.h"
#include "gui/controls/ulabel.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/controls/upassworddisplay.h"
#include "gui/controls/utextdisplay.h"
#include "gui/controls/utextedit.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/languagesettings.h"
#include "gui/utranslator.h"
#include "gui/views/uframe.h"
#include "gui/views/upathselectorview.h"
#include "gui/views/uvaluebox.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "storage/fnpath.h"

#include <windows.h>

#include <wincrypt.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

MetaClass GPreference::metaClass ("GPreference", nullptr, nullptr, &CmObject::metaClass);
MetaClass GPreferenceValue::metaClass ("GPreferenceValue", nullptr, nullptr, &GPreference::metaClass);
MetaClass GPrefBoolValue::metaClass ("GPrefBoolValue", nullptr, nullptr, &GPreferenceValue::metaClass);
MetaClass GPathPreference::metaClass ("GPathPreference", nullptr, nullptr, &GPreference::metaClass);

int32 GPreference::preferenceTitleWidth = 80;

namespace gpreference_detail {

// Double-byte user interfaces need wider fields.
bool adjustTitleWidth ()
{
	// The text, choice and password fields ask for twice this width, so 80 gives 160 and a
	// double-byte language 240.
	if (LanguageSettings* settings = LanguageSettings::instance ())
		if (isDoubleByteLanguage (settings->getUILanguageIndex ()))
			GPreference::preferenceTitleWidth = 120;
	return true;
}

OneTimeProcedure titleWidthProcedure (true, &adjustTitleWidth, "GPreferenceValue", 50);

FDefaults* settingsGroup (const FString& folder)
{
	FDefaultPool* pool = FDefaultPool::instance ();
	return pool ? pool->getDefaults (folder.text8 (), 0, true) : nullptr;
}

int32 schemeMetric (UScheme* scheme, const char8* name, int32 fallback)
{
	// The fallback covers both a missing scheme and a metric name that is not known (negative
	// index).
	int32 index = UScheme::getMetricIndex (name);
	return scheme && index >= 0 ? scheme->getMetric (index) : fallback;
}

// Base64 of any bytes, standard alphabet with padding.
const char8 kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four 6-bit digits; missing bytes count as zero
// and their digits become '='. The single byte 0x41 gives the block 0x410000, the digits 16 and
// 16, and so "QQ==".
std::string encodeBase64 (const uint8* bytes, size_t size)
{
	std::string out;
	out.reserve ((size + 2) / 3 * 4);
	for (size_t i = 0; i < size; i += 3)
	{
		uint32 block = uint32 (bytes[i]) << 16;
		if (i + 1 < size)
			block |= uint32 (bytes[i + 1]) << 8;
		if (i + 2 < size)
			block |= bytes[i + 2];
		out += kAlphabet[(block >> 18) & 63];
		out += kAlphabet[(block >> 12) & 63];
		out += i + 1 < size ? kAlphabet[(block >> 6) & 63] : '=';
		out += i + 2 < size ? kAlphabet[block & 63] : '=';
	}
	return out;
}

// False for anything that is not padded Base64.
bool decodeBase64 (const char16* text, std::string& out)
{
	size_t length = 0;
	while (text && text[length])
		length++;
	// A null text has length 0 and fails here too. Whole groups of four are required because bytes
	// are written only at every fourth character.
	if (length == 0 || length % 4 != 0)
		return false;
	out.clear ();
	uint32 block = 0;
	int32 padding = 0;
	for (size_t i = 0; i < length; i++)
	{
		char16 c = text[i];
		uint32 digit = 0;
		// '=' is accepted only among the last two characters and adds a zero digit. "QQ==" gives
		// the block 0x410000 with padding 2, so only the byte 0x41 is written.
		if (c == u'=' && i + 2 >= length)
		{
			padding++;
		}
		else
		{
			// A digit after padding, as in "QQ=A", is refused.
			if (padding > 0)
				return false;
			// The range test must come before the cast, or a character such as U+0141 would be cut
			// to 0x41 and pass as 'A'.
			const char8* found = c < 128 && c ? std::strchr (kAlphabet, static_cast<char8> (c)) : nullptr;
			if (!found)
				return false;
			digit = static_cast<uint32> (found - kAlphabet);
		}
		block = (block << 6) | digit;
		if (i % 4 == 3)
		{
			out += static_cast<char8> ((block >> 16) & 0xFF);
			if (padding < 2)
				out += static_cast<char8> ((block >> 8) & 0xFF);
			if (padding < 1)
				out += static_cast<char8> (block & 0xFF);
			block = 0;
		}
	}
	return true;
}

// The text protected for the current user, as Base64; false when the
// platform cannot protect it (nothing is then written).
bool protectText (const char16* text, String& stored)
{
	String narrow (text ? text : u"");
	narrow.makeWide ();
	// The bytes must be UTF-8, since unprotectText reads them back as such. An empty text is let
	// through whatever makeNarrow answers.
	if (!narrow.makeNarrow (65001) && !narrow.isEmpty ())
		return false;
	const char8* bytes = narrow.isEmpty () ? "" : narrow.text8 ();
	// The terminator is not among the protected bytes, so unprotectText has to build its string
	// from the returned size.
	DATA_BLOB in {static_cast<DWORD> (std::strlen (bytes)), reinterpret_cast<BYTE*> (const_cast<char8*> (bytes))};
	DATA_BLOB out {0, nullptr};
	// CRYPTPROTECT_UI_FORBIDDEN makes the call fail instead of showing a prompt. On success the
	// system allocates out.pbData, and the caller must release it with LocalFree.
	if (!CryptProtectData (&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
		return false;
	stored.assign (encodeBase64 (out.pbData, out.cbData).c_str ());
	LocalFree (out.pbData);
	return true;
}

// A stored text that does not unprotect is the clear text of an older file.
void unprotectText (const char16* stored, String& text)
{
	std::string blob;
	// Clear text can look like Base64: "pass" decodes to three bytes. Such a text then fails in
	// CryptUnprotectData and still reaches the fallback at the end.
	if (stored && decodeBase64 (stored, blob))
	{
		DATA_BLOB in {static_cast<DWORD> (blob.size ()), reinterpret_cast<BYTE*> (blob.data ())};
		DATA_BLOB out {0, nullptr};
		if (CryptUnprotectData (&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
		{
			std::string bytes (reinterpret_cast<const char8*> (out.pbData), out.cbData);
			std::memset (out.pbData, 0, out.cbData);
			LocalFree (out.pbData);
			text.assignUTF8 (bytes.c_str ());
			return;
		}
	}
	text.assign (stored ? stored : u"");
}

} // namespace gpreference_detail

using namespace gpreference_detail;

//------------------------------------------------------------------------------
// GPreference

GPreference::GPreference () : shown (false) {}

GPreference::GPreference (const char16* newName) : shown (false)
{
	name.assign (newName ? newName : u"");
}

GPreference::GPreference (const GPreference& other)
: CmObject (), name (other.name), title (other.title), folder (other.folder), key (other.key), shown (other.shown)
{}

CmObject* GPreference::clone ()
{
	return new (std::nothrow) GPreference (*this);
}

void GPreference::setName (const char16* text)
{
	name.assign (text ? text : u"");
}

UView* GPreference::createView (const URect& /*size*/)
{
	return nullptr;
}

void GPreference::setTitle (const char8* text)
{
	title.assign (text ? text : "");
}

void GPreference::setLocation (const char8* newFolder, const char8* newKey)
{
	folder.assign (newFolder ? newFolder : "");
	key.assign (newKey ? newKey : "");
}

bool GPreference::getLocationPath (String& path) const
{
	if (key.isEmpty ())
		return false;
	path.assign (folder);
	path.append (key);
	return true;
}

// Empties the folder, so GPreferenceValue's storeToSettings and restoreFromSettings return at once
// for such a preference. Unlike the setLocation overrides, it writes no setting.
void GPreference::setLocationName (const char8* newKey)
{
	folder.assign ("");
	key.assign (newKey ? newKey : "");
}

// Folder "Editor" and key "Grid" give "Preference/Editor/Grid"; without a folder the result is
// "Preference/Grid". Without a key the path is left as it was.
bool GPreference::getStoragePath (String& path) const
{
	if (key.isEmpty ())
		return false;
	path.assign ("Preference/");
	if (!folder.isEmpty ())
	{
		path.append (folder);
		path.append ("/");
	}
	path.append (key);
	return true;
}

//------------------------------------------------------------------------------
// GPreferenceValue

namespace gpreference_detail {

// The caller receives the only reference. kCheckBox and kButton end in the default case. The
// result is null when memory runs out, so the methods test value before using it.
UValue* makeValueOfKind (int32 kind, const char16* name)
{
	switch (kind)
	{
		case GPreferenceValue::kText:
		case GPreferenceValue::kPassword:
			return new (std::nothrow) UStringValue (name);
		case GPreferenceValue::kChoice:
		case GPreferenceValue::kNumber:
		case GPreferenceValue::kSlider:
		case GPreferenceValue::kFramedSlider:
			return new (std::nothrow) UIntValue (0, 1000);
		default:
			return new (std::nothrow) UValue;
	}
}

bool isStringValue (UValue* value)
{
	return value && value->isA (UStringValue::classID ());
}

bool isFloatValue (UValue* value)
{
	return value && value->isKindOf (UFloatValue::classID ());
}

} // namespace gpreference_detail

GPreferenceValue::GPreferenceValue ()
: defaultValue (nullptr), value (nullptr), editValue (nullptr), kind (kCheckBox), callback (nullptr)
{}

// The reference to newValue passes to this object: there is no addRef here, but a release in the
// destructor. This constructor sets no owner on value; setCallback does so later if a callback is
// added.
GPreferenceValue::GPreferenceValue (int32 newKind, const char16* newName, UValue* newValue)
: GPreference (newName), defaultValue (nullptr), value (newValue), editValue (nullptr), kind (newKind),
  callback (nullptr)
{
	if (!value)
		value = makeValueOfKind (kind, newName);
	makeDefaultCopy ();
}

GPreferenceValue::GPreferenceValue (int32 newKind, const char16* newName, GPreferenceCallback newCallback, int32 tag,
                                    UValue* newValue)
: GPreference (newName), defaultValue (nullptr), value (newValue), editValue (nullptr), kind (newKind),
  callback (newCallback)
{
	if (!value)
		value = makeValueOfKind (kind, newName);
	// The callback fills value before makeDefaultCopy runs, so the default is the program's state
	// at construction and not the content of a blank value.
	if (value && callback)
	{
		value->setOwner (static_cast<CmObject*> (this), tag, false);
		callback (value, 0);
	}
	makeDefaultCopy ();
}

// The copy shares the value objects themselves, so a change made through one preference shows in
// the other. The owner is not changed, so objectChanged still goes to the preference that was set
// as owner before.
GPreferenceValue::GPreferenceValue (const GPreferenceValue& other)
: GPreference (other), defaultValue (other.defaultValue), value (other.value), editValue (other.editValue),
  kind (other.kind), callback (other.callback), unit (other.unit), commandName (other.commandName)
{
	for (UValue* shared : {defaultValue, value, editValue})
		if (shared)
			shared->addRef ();
}

GPreferenceValue::~GPreferenceValue ()
{
	for (UValue* owned : {defaultValue, value, editValue})
		if (owned)
		{
			// A shared value can outlive this object and must not keep it as owner. If another
			// preference is the owner, the link stays, or that one would no longer hear of
			// changes.
			if (owned->getOwner () == static_cast<FUnknown*> (static_cast<CmObject*> (this)))
				owned->setOwner (nullptr, owned->getTag (), false);
			owned->release ();
		}
}

// Takes a snapshot that later changes of value do not reach. The owner link lets a change of the
// default itself arrive in objectChanged, which copies it into value.
void GPreferenceValue::makeDefaultCopy ()
{
	if (!value)
		return;
	defaultValue = static_cast<UValue*> (value->clone ());
	if (defaultValue)
		defaultValue->setOwner (static_cast<CmObject*> (this), kDefaultTag, false);
}

CmObject* GPreferenceValue::clone ()
{
	return new (std::nothrow) GPreferenceValue (*this);
}

void GPreferenceValue::callBack (UValue* target, int32 mode) const
{
	if (callback && target)
		callback (target, mode);
}

// With the owner removed, takeValueFrom cannot report the change to objectChanged; owner and tag
// are put back afterwards. This lets a new default set value without running the callback, and
// lets createView fill a button's editValue without the fill counting as a press.
void GPreferenceValue::copyDetached (UValue* target, UValue* from)
{
	if (!target || !from)
		return;
	FUnknown* owner = target->getOwner ();
	int32 tag = target->getTag ();
	target->setOwner (nullptr, tag, false);
	target->takeValueFrom (from);
	target->setOwner (owner, tag, false);
}

// Tells the senders apart by pointer, not by tag. An edit is passed on to value here only for
// kButton; for the other kinds it waits in editValue until apply.
void GPreferenceValue::objectChanged (CmObject* changedObject, int32 message)
{
	if (message != UValue::kChanged || !changedObject)
		return;
	if (changedObject == defaultValue)
		copyDetached (value, defaultValue);
	else if (changedObject == value)
		callBack (value, 1);
	else if (changedObject == editValue && kind == kButton && value)
		value->takeValueFrom (editValue);
}

bool GPreferenceValue::storeAttributes (FAttributes* attributes)
{
	// While a view is open, a preset is taken from the pending edit, not from value.
	if (editValue)
		return editValue->storeAttributes (attributes), true;
	// Mode 0 fetches the program's current state first, or an outdated value could be stored.
	callBack (value, 0);
	if (value)
		value->storeAttributes (attributes);
	return true;
}

bool GPreferenceValue::restoreAttributes (FAttributes* attributes)
{
	// With a view open, the preset only changes the pending edit; the program sees it after apply.
	// Without a view it takes effect at once through the mode 1 call below.
	if (editValue)
		return editValue->restoreAttributes (attributes), true;
	if (value)
	{
		value->restoreAttributes (attributes);
		callBack (value, 1);
	}
	return true;
}

void GPreferenceValue::resetToDefault ()
{
	// Resets only the pending edit, so it needs an open view, and apply to take effect. A button
	// is left out because a change of its editValue would go straight to value.
	if (!editValue || kind == kButton)
		return;
	editValue->takeValueFrom (defaultValue);
}

void GPreferenceValue::apply ()
{
	if (!editValue || kind == kButton || !value)
		return;
	value->takeValueFrom (editValue);
}

void GPreferenceValue::closeView ()
{
	if (!editValue)
		return;
	// The owner goes first, so a control that still holds the value cannot send changes to this
	// preference any more.
	editValue->setOwner (nullptr, kEditTag, false);
	editValue->release ();
	editValue = nullptr;
}

void GPreferenceValue::setUnit (const char16* text)
{
	unit.assign (text ? text : u"");
}

void GPreferenceValue::setCommandName (const char16* text)
{
	commandName.assign (text ? text : u"");
}

void GPreferenceValue::setCallback (GPreferenceCallback newCallback, int32 tag)
{
	callback = newCallback;
	if (!value)
		return;
	value->setOwner (static_cast<CmObject*> (this), tag, false);
	// Fills value from the program at once. defaultValue is not taken again and keeps its earlier
	// content.
	callBack (value, 0);
}

// Moves value on by one and wraps at the end: with a range of 0 to 2 it runs 0, 1, 2, 0. The
// answer -1 means that nothing was stepped. An open view refuses the step because a later apply
// would overwrite it with editValue.
int32 GPreferenceValue::stepValue ()
{
	if (editValue || !value || (kind != kCheckBox && kind != kChoice))
		return -1;
	if (value->getIntValue () == value->getMaxValue ())
		value->setIntAndEdit (value->getMinValue ());
	else
		value->setIntAndEdit (value->getIntValue () + 1);
	return value->getIntValue ();
}

// Seeds the setting: the current value is written only when the group has none under this key. A
// stored value stays untouched and is not loaded here; that takes restoreFromSettings.
void GPreferenceValue::setLocation (const char8* newFolder, const char8* newKey)
{
	GPreference::setLocation (newFolder, newKey);
	FDefaults* group = settingsGroup (folder);
	if (!group || !value)
		return;
	writeSetting (group, true);
}

void GPreferenceValue::storeToSettings ()
{
	if (folder.isEmpty () || key.isEmpty () || !value)
		return;
	FDefaults* group = settingsGroup (folder);
	if (!group)
		return;
	writeSetting (group, false);
}

void GPreferenceValue::writeSetting (FDefaults* group, bool onlyWhenAbsent)
{
	callBack (value, 0);
	const char8* name = key.text8 ();
	// This test comes after the mode 0 call, so value is brought up to date even when nothing is
	// written.
	if (onlyWhenAbsent && group->hasValue (name))
		return;
	if (isStringValue (value))
	{
		const char16* text = static_cast<UStringValue*> (value)->getString ().text16 ();
		// Declared outside the inner block because text points into it until setString has run.
		String protectedText;
		if (isSecret ())
		{
			// Leaving here keeps the earlier entry in the group; a secret that cannot be protected
			// is not written in another form.
			if (!protectText (text, protectedText))
				return;
			text = protectedText.text16 ();
		}
		group->setString (name, text);
	}
	else if (isFloatValue (value))
		group->setFloat (name, static_cast<UFloatValue*> (value)->getFloatValue ());
	else
		group->setInt (name, value->getIntValue ());
}

void GPreferenceValue::restoreFromSettings ()
{
	if (folder.isEmpty () || key.isEmpty () || !value)
		return;
	FDefaults* group = settingsGroup (folder);
	if (!group)
		return;
	String text;
	if (isStringValue (value))
	{
		const char16* stored = group->getString (key.text8 ());
		if (isSecret ())
			unprotectText (stored, text);
		else
			text.assign (stored ? stored : u"");
	}
	// Without a callback there is no program side to tell, so the stored setting goes straight
	// into value.
	if (!callback)
	{
		if (isStringValue (value))
			static_cast<UStringValue*> (value)->setString (text.text16 ());
		else if (isFloatValue (value))
			static_cast<UFloatValue*> (value)->setFloatValue (static_cast<float> (group->getFloat (key.text8 ())));
		else
			value->setIntValue (group->getInt (key.text8 ()));
		return;
	}
	// The callback receives the stored setting in a temporary object, so value is not touched
	// before the program has answered. A clone loses its owner first, so setting it cannot come
	// back through objectChanged.
	UValue* temporary = nullptr;
	if (isStringValue (value))
		temporary = new (std::nothrow) UStringValue (text.text16 ());
	else if ((temporary = static_cast<UValue*> (value->clone ())))
	{
		temporary->setOwner (nullptr, 0, false);
		if (isFloatValue (temporary))
			static_cast<UFloatValue*> (temporary)->setFloatValue (static_cast<float> (group->getFloat (key.text8 ())));
		else
			temporary->setIntValue (group->getInt (key.text8 ()));
	}
	if (temporary)
	{
		// The temporary carries value's tag, so a callback that serves several settings can tell
		// which one is meant.
		temporary->setTag (value->getTag ());
		callBack (temporary, 1);
		temporary->release ();
	}
	// Reads the program's state back into value, so value holds what the program made of the
	// setting, which may differ from the stored one.
	callBack (value, 0);
}

UView* GPreferenceValue::createView (const URect& size)
{
	if (!value)
		return nullptr;
	// An editValue from an earlier call is reused, and any pending edits in it are overwritten
	// from value below.
	if (!editValue)
	{
		editValue = static_cast<UValue*> (value->clone ());
		if (!editValue)
			return nullptr;
		editValue->setOwner (static_cast<CmObject*> (this), kEditTag, false);
	}
	callBack (value, 0);
	// A button's editValue reports straight to value, so it is filled with its owner detached; for
	// the other kinds objectChanged ignores changes of editValue.
	if (kind == kButton)
		copyDetached (editValue, value);
	else
		editValue->takeValueFrom (value);
	return createControl (size);
}

UView* GPreferenceValue::createControl (const URect& size)
{
	const int32 width = preferenceTitleWidth;
	UScheme* scheme = UScheme::currentOrDefault ();
	// The labels and text fields take the narrow copy, while the scheme's controls take the wide
	// name itself.
	String title (name);
	title.makeNarrow ();
	const Rect& area = size.rect;
	switch (kind)
	{
		case kCheckBox:
		{
			URect rect (area.left, area.top, area.right, area.top + schemeMetric (scheme, "checkboxheight", 16));
			return scheme ? static_cast<UView*> (
			                    scheme->createStandardControl (UScheme::kCheckBox, rect, 0, editValue, name.text16 ()))
			              : nullptr;
		}
		case kButton:
		{
			URect rect (area.left, area.top, area.left + schemeMetric (scheme, "buttonwidth", 70),
			            area.top + schemeMetric (scheme, "buttonheight", 22));
			UView* button = scheme ? static_cast<UView*> (scheme->createStandardControl (
			                             UScheme::kPushButton, rect, 0, editValue, name.text16 ()))
			                       : nullptr;
			if (button)
			{
				button->setAttachment (UView::kAttachLeft);
				button->sizeToFit ();
			}
			return button;
		}
		case kText:
		case kChoice:
		case kNumber:
		case kPassword:
		{
			UTextDisplay* field = nullptr;
			if (kind == kText)
				field = new (std::nothrow) UTextEdit (size, 1, editValue, title.text8 (), 2 * width);
			else if (kind == kChoice)
				field = new (std::nothrow) UOptionMenu (size, 1, editValue, title.text8 (), 2 * width);
			else if (kind == kPassword)
				field = new (std::nothrow) UPasswordDisplay (size, 1, editValue, title.text8 (), 2 * width);
			else if ((field = new (std::nothrow) UValueBox (size, 1, editValue, title.text8 (), 0)))
			{
				// The box fits itself to its value; the field keeps the width asked for.
				field->setFrame (size, false);
				field->setFieldWidth (width);
			}
			if (field && !unit.isEmpty ())
				field->setUnit (unit.text16 ());
			return field;
		}
		case kSlider:
		{
			UView* container = new (std::nothrow) UView (size, nullptr);
			if (!container)
				return nullptr;
			const int32 height = size.rect.getHeight ();
			UFont captionFont (scheme ? scheme->getFont (UScheme::getFontIndex ("tinylabel")) : UFont ());
			UColor captionColor;
			if (scheme)
				scheme->getColor ("labelcolor", 0, captionColor);
			captionFont.setColor (captionColor);
			auto caption = [&] (int32 left, int32 right, const char16* text) {
				String narrow (FTranslationTable::lookup (text));
				narrow.makeNarrow ();
				ULabel* label = new (std::nothrow) ULabel (URect (left, 0, right, height), narrow.text8 (), 0, 0);
				if (label)
				{
					label->setFont (captionFont);
					container->addView (label);
				}
			};
			// With a width of 80 the slider is 114 wide and covers 20 to 134. The "max" caption
			// follows at 137 to 157 and the name starts at 167.
			const int32 sliderWidth = 2 * width - 46;
			caption (0, 20, u"min");
			UControl* slider = scheme ? scheme->createStandardControl (UScheme::kSlider,
			                                                           URect (20, 0, 20 + sliderWidth, height), 0x408,
			                                                           editValue, nullptr)
			                          : nullptr;
			if (slider)
				container->addView (static_cast<UView*> (slider));
			const int32 maxLeft = 20 + sliderWidth + 3;
			caption (maxLeft, maxLeft + 20, u"max");
			const int32 nameLeft = maxLeft + 20 + 10;
			// The name is left out when no room remains; with a width of 80 the view must be wider
			// than 167.
			if (nameLeft < size.rect.getWidth ())
			{
				ULabel* label = new (std::nothrow) ULabel (URect (nameLeft, 0, size.rect.getWidth (), height),
				                                           title.text8 (), 0, 0);
				if (label)
					container->addView (label);
			}
			container->sizeToSubviews (0, 0);
			return container;
		}
		case kFramedSlider:
		{
			UView* container = new (std::nothrow) UView (size, nullptr);
			if (!container)
				return nullptr;
			URect frameRect (0, 0, size.rect.getWidth (), size.rect.getHeight ());
			UFrame* frame = new (std::nothrow) UFrame (frameRect, 3, title.text8 ());
			if (frame)
			{
				// The slider and the number display sit one above the other and share editValue.
				// With margin 4, height 20 and width 80 both span 4 to 164 across; the slider
				// covers 4 to 24 down and the display 24 to 44.
				const int32 margin = schemeMetric (scheme, "margin", 4);
				const int32 height = size.rect.getHeight ();
				UControl* slider = scheme ? scheme->createStandardControl (
				                                UScheme::kSlider, URect (margin, margin, margin + 2 * width, margin + height),
				                                0x408, editValue, nullptr)
				                          : nullptr;
				if (slider)
					frame->addView (static_cast<UView*> (slider));
				UTextDisplay* display = new (std::nothrow) UTextDisplay (
				    URect (margin, margin + height, margin + 2 * width, margin + 2 * height), 0x202, editValue, nullptr, 0);
				if (display)
					frame->addView (display);
				// The frame must be fitted to its controls before the container is fitted to the
				// frame.
				frame->sizeToSubviews (0, 0);
				container->addView (frame);
			}
			container->sizeToSubviews (0, 0);
			return container;
		}
		default:
			return nullptr;
	}
}

//------------------------------------------------------------------------------
// GPrefBoolValue

GPrefBoolValue::GPrefBoolValue () : target (nullptr) {}

// The target is not owned and must outlive this object and its copies, which point to the same
// bool.
GPrefBoolValue::GPrefBoolValue (const char16* newName, bool* newTarget)
: GPreferenceValue (kCheckBox, newName, nullptr), target (newTarget)
{
	const int32 state = target && *target ? 1 : 0;
	// The base constructor made the default from a blank value before the target was known, so the
	// state has to be set in both objects.
	if (defaultValue)
		defaultValue->setIntValue (state);
	if (value)
	{
		value->setIntValue (state);
		value->setOwner (static_cast<CmObject*> (this), 0, false);
	}
}

GPrefBoolValue::GPrefBoolValue (const GPrefBoolValue& other) : GPreferenceValue (other), target (other.target) {}

CmObject* GPrefBoolValue::clone ()
{
	return new (std::nothrow) GPrefBoolValue (*this);
}

// Replaces the base's routing: changes of defaultValue and editValue are ignored here. With a
// callback set, the callback takes over and the target is not written by this method.
void GPrefBoolValue::objectChanged (CmObject* changedObject, int32 message)
{
	if (message != UValue::kChanged || !changedObject || changedObject != value)
		return;
	if (callback)
		callBack (value, 1);
	else if (target)
		*target = value->getIntValue () != 0;
}

bool GPrefBoolValue::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	// The target, not value, is the source when no view is open, since the program may change the
	// bool without telling this object.
	bool state = editValue ? editValue->getIntValue () != 0 : (target && *target);
	attributes->setInt64 ("State", state ? 1 : 0);
	return true;
}

bool GPrefBoolValue::restoreAttributes (FAttributes* attributes)
{
	bool state = false;
	// A preset without a readable "State" counts as success and changes nothing.
	if (!attributes || !attributes->contains ("State") || !attributes->getBool ("State", state))
		return true;
	// With a view open only the pending edit changes, and the target keeps its state.
	if (editValue)
		editValue->setIntValue (state ? 1 : 0);
	else
	{
		if (target)
			*target = state;
		if (value)
			value->setIntValue (state ? 1 : 0);
	}
	return true;
}

UView* GPrefBoolValue::createView (const URect& size)
{
	// Picks up changes the program made to the bool directly; the base method then copies value
	// into editValue.
	if (value && target)
		value->setIntValue (*target ? 1 : 0);
	return GPreferenceValue::createView (size);
}

void GPrefBoolValue::setLocation (const char8* newFolder, const char8* newKey)
{
	GPreference::setLocation (newFolder, newKey);
	if (FDefaults* group = settingsGroup (folder))
		group->initInt (key.text8 (), target && *target ? 1 : 0);
}

void GPrefBoolValue::storeToSettings ()
{
	if (folder.isEmpty () || key.isEmpty ())
		return;
	if (FDefaults* group = settingsGroup (folder))
		group->setInt (key.text8 (), target && *target ? 1 : 0);
}

void GPrefBoolValue::restoreFromSettings ()
{
	if (folder.isEmpty () || key.isEmpty ())
		return;
	FDefaults* group = settingsGroup (folder);
	if (!group)
		return;
	bool state = group->getInt (key.text8 ()) != 0;
	// Target and value are both set, so they agree even when one of them is missing or no change
	// is reported.
	if (target)
		*target = state;
	if (value)
		value->setIntValue (state ? 1 : 0);
}

//------------------------------------------------------------------------------
// GPathPreference

GPathPreference::GPathPreference () : path (nullptr), defaultPath (nullptr), pathView (nullptr) {}

// Unlike a GPreferenceValue with its value, this adds its own reference, so the caller keeps the
// one it had. The default is a separate clone and holds the path as it was at construction.
GPathPreference::GPathPreference (const char16* newName, FNPath* newPath)
: GPreference (newName), path (newPath), defaultPath (nullptr), pathView (nullptr)
{
	if (path)
	{
		path->addRef ();
		defaultPath = static_cast<FNPath*> (path->clone ());
	}
}

// The copy shares both path objects with the original, so a new path set through either shows in
// both. The open view stays with the original alone.
GPathPreference::GPathPreference (const GPathPreference& other)
: GPreference (other), path (other.path), defaultPath (other.defaultPath), pathView (nullptr)
{
	if (path)
		path->addRef ();
	if (defaultPath)
		defaultPath->addRef ();
}

GPathPreference::~GPathPreference ()
{
	if (path)
		path->release ();
	if (defaultPath)
		defaultPath->release ();
}

CmObject* GPathPreference::clone ()
{
	return new (std::nothrow) GPathPreference (*this);
}

bool GPathPreference::storeAttributes (FAttributes* attributes)
{
	// An open view's path goes first, so a preset holds the pending edit.
	FNPath* source = pathView && pathView->getPath () ? pathView->getPath () : path;
	return source ? source->storeAttributes (attributes) : false;
}

bool GPathPreference::restoreAttributes (FAttributes* attributes)
{
	if (pathView && pathView->getPath ())
	{
		bool ok = pathView->getPath ()->restoreAttributes (attributes);
		// The view has to be told to show the path, since its path object was changed behind it.
		pathView->showPath ();
		return ok;
	}
	return path ? path->restoreAttributes (attributes) : false;
}

// Takes effect at once, without apply. The content is copied into the existing object, so others
// that hold the same path see the default too.
void GPathPreference::resetToDefault ()
{
	if (!path || !defaultPath)
		return;
	*path = *defaultPath;
	if (pathView)
		pathView->setPath (path);
}

void GPathPreference::apply ()
{
	if (path && pathView && pathView->getPath ())
		*path = *pathView->getPath ();
}

UView* GPathPreference::createView (const URect& size)
{
	UScheme* scheme = UScheme::currentOrDefault ();
	URect rect (size.rect.left, size.rect.top, size.rect.right,
	            size.rect.top + 2 * schemeMetric (scheme, "buttonheight", 22));
	// The view gets a clone, so edits reach the real path only through apply. A null path gives a
	// view without one.
	FNPath* shown = path ? static_cast<FNPath*> (path->clone ()) : nullptr;
	UPathSelectorView* view = new (std::nothrow)
	    UPathSelectorView (rect, 0x21, shown, name.text16 (), FTranslationTable::lookup (u"Browse..."), nullptr);
	if (shown)
		shown->release ();
	if (!view)
		return nullptr;
	pathView = view;
	pathView->showPath ();
	return view;
}

// Only forgets the view and does not delete it. It must be called before the view goes away,
// because the other methods test pathView for null alone.
void GPathPreference::closeView ()
{
	pathView = nullptr;
}

void GPathPreference::setLocation (const char8* newFolder, const char8* newKey)
{
	GPreference::setLocation (newFolder, newKey);
	// Stores the present path only when the group has no FNPath under this key, so an earlier
	// setting stays.
	FDefaults* group = settingsGroup (folder);
	if (!group || !path || group->getObject (key.text8 (), "FNPath"))
		return;
	if (CmObject* copy = path->clone ())
		group->setObject (key.text8 (), copy);  // the group takes the reference
}

void GPathPreference::storeToSettings ()
{
	if (folder.isEmpty () || key.isEmpty () || !path)
		return;
	FDefaults* group = settingsGroup (folder);
	if (!group)
		return;
	if (CmObject* copy = path->clone ())
		group->setObject (key.text8 (), copy);  // the group takes the reference
}

void GPathPreference::restoreFromSettings ()
{
	if (folder.isEmpty () || key.isEmpty () || !path)
		return;
	FDefaults* group = settingsGroup (folder);
	if (!group)
		return;
	// Without a stored FNPath the path keeps its content. Otherwise the content is copied into the
	// existing object, so pointers held elsewhere stay valid.
	if (CmObject* stored = group->getObject (key.text8 (), "FNPath"))
		*path = *static_cast<FNPath*> (stored);
}
