/*
 * Holds the colours, fonts, metrics and options of a user-interface look and creates the standard
 * controls. A standard colour is stored both as a pen and as a brush under one index, and the
 * methods that change it write the two together. Named skin colours sit in a separate list, which
 * the lookups by name search before they use the caller's fallback. The main, dialog and system
 * schemes are shared pointers of the whole program that hold references, while the current
 * override is only borrowed. Indices outside the tables are answered with defaults or ignored.
 */
#include "gui/draw/uscheme.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "gui/controls/uplatformprogressbar.h"
#include "gui/controls/uscrollbar.h"
#include "gui/controls/uslider.h"
#include "gui/controls/utextbutton.h"
// ---- Drawn check boxes ----
#include "gui/controls/ucheckbox.h"
#include "gui/controls/uhelpbutton.h"
#include "gui/controls/uradiobutton.h"
// ---- End of drawn check boxes ----
#include "collect/cmarray.h"

#include <windows.h>

#include <cstring>
#include <new>

MetaClass USkinColorEntry::metaClass ("USkinColorEntry", &createFObject<USkinColorEntry>, nullptr,
                                      &CmObject::metaClass);
MetaClass UScheme::metaClass ("UScheme", &createFObject<UScheme>, nullptr, &CmObject::metaClass);

namespace {

// The position in this table is the colour index, shared with kSystemSources, the pens, the
// brushes and the group flags. A new name must go in at the same place in both tables, and a list
// shorter than kNumColors would leave null entries that strcmp cannot take.
const char8* const kColorNames[UScheme::kNumColors] = {
	"buttonface",    "buttonhilight",  "buttontop",     "buttonbottom",          "buttontop2",
	"buttonbottom2", "frame",          "frametop",      "framebottom",           "frame2",
	"frametop2",     "framebottom2",   "datafieldback", "datafieldfore",         "datafieldforeinactive",
	"datafieldtop",  "datafieldbottom", "windowback",   "dialogback",            "panelback",
	"labelcolor",    "labelcolorinactive", "workarea",  "multipane",             "focus",
	"select",        "text",           "textselect",    "listback",              "listfore",
	"listselect",    "listselecttext", "tooltipback",   "tooltipfore",           "menuback",
	"hyperlink",     "preferenceheader", "sortmarker",  "datafieldledback",      "progressbar",
};

// Same order as kDefaultMetrics: entry 1 is "buttonheight" with default 22, entry 6
// "scrollbarwidth" with default 18. Inserting a name means inserting its default at the same
// place.
const char8* const kMetricNames[UScheme::kNumMetrics] = {
	"margin",           "buttonheight",        "buttonwidth",         "datafieldheight",
	"datafieldwidth",   "datafieldborder",     "scrollbarwidth",      "listrowheight",
	"radiobuttonheight", "checkboxheight",     "texteditframe",       "listboxframe",
	"tabheight",        "tabwidth",            "taboverlap",          "columnheaderheight",
	"columnheaderspacing", "expansionboxwidth", "expansionboxheight", "dlg.inset",
	"dlg.btn.inset.h",  "dlg.btn.inset.v",     "dlg.btn.spacing",     "dlg.btn.sizer.inset",
};

const int32 kDefaultMetrics[UScheme::kNumMetrics] = {
	8, 22, 80, 20, 80, 2, 18, 16, 20, 20, 2, 2, 20, 50, 2, 16, 0, 9, 9, 0, 8, 8, 8, 18,
};

// Where each standard colour comes from: a COLOR_ index of GetSysColor, or a
// predefined colour for the three that do not follow Windows.
struct SystemSource
{
	// 0 cannot serve as the marker, since it is a valid COLOR_ index in Windows.
	int32 sysColor;       // -1 for a predefined colour
	int32 predefined;
};

constexpr SystemSource sys (int32 index) { return {index, 0}; }
constexpr SystemSource predefined (int32 index) { return {-1, index}; }

// Entry i supplies the colour named kColorNames[i]. Entry 35, "hyperlink", is predefined colour 18
// whatever colours the user has chosen in Windows.
const SystemSource kSystemSources[UScheme::kNumColors] = {
	sys (COLOR_BTNFACE),      sys (COLOR_BTNHIGHLIGHT), sys (COLOR_3DLIGHT),       sys (COLOR_BTNSHADOW),
	sys (COLOR_BTNHIGHLIGHT), sys (COLOR_3DDKSHADOW),   sys (COLOR_WINDOWFRAME),   sys (COLOR_BTNHIGHLIGHT),
	sys (COLOR_BTNSHADOW),    sys (COLOR_WINDOWFRAME),  sys (COLOR_BTNHIGHLIGHT),  sys (COLOR_BTNSHADOW),
	sys (COLOR_WINDOW),       sys (COLOR_WINDOWTEXT),   sys (COLOR_GRAYTEXT),      sys (COLOR_BTNSHADOW),
	sys (COLOR_BTNHIGHLIGHT), sys (COLOR_BTNFACE),      sys (COLOR_BTNFACE),       sys (COLOR_BTNFACE),
	sys (COLOR_WINDOWTEXT),   sys (COLOR_GRAYTEXT),     sys (COLOR_WINDOW),        sys (COLOR_WINDOW),
	sys (COLOR_HIGHLIGHT),    sys (COLOR_HIGHLIGHT),    sys (COLOR_WINDOWTEXT),    sys (COLOR_HIGHLIGHTTEXT),
	sys (COLOR_WINDOW),       sys (COLOR_WINDOWTEXT),   sys (COLOR_HIGHLIGHT),     sys (COLOR_HIGHLIGHTTEXT),
	sys (COLOR_INFOBK),       sys (COLOR_INFOTEXT),     sys (COLOR_MENU),          predefined (18),
	predefined (9),           sys (COLOR_BTNFACE),      predefined (18),           sys (COLOR_BTNTEXT),
};

// What an index outside the tables answers.
const UPen& defaultPen ()
{
	// The lookups return references, so the fallback has to be an object that outlives the call.
	static const UPen pen;
	return pen;
}

const UBrush& defaultBrush ()
{
	static const UBrush brush;
	return brush;
}

bool isColorIndex (int32 index) { return index >= 0 && index < UScheme::kNumColors; }

UScheme* mainScheme = nullptr;
UScheme* dialogScheme = nullptr;
UScheme* systemScheme = nullptr;
UScheme* currentOverride = nullptr;

void replaceScheme (UScheme*& variable, UScheme* scheme)
{
	// Retaining first keeps a scheme alive when it is set again in the variable that already holds
	// it. Null just empties the variable.
	if (scheme)
		scheme->addRef ();
	if (variable)
		variable->release ();
	variable = scheme;
}

} // namespace

USkinColorEntry::USkinColorEntry () = default;

USkinColorEntry::USkinColorEntry (const char8* name, const UColor& color, uint32 groupFlags)
: name (name), color (color), groupFlags (groupFlags)
{}

USkinColorEntry::USkinColorEntry (const USkinColorEntry& other)
: CmObject (), name (other.name.text8 ()), color (other.color), groupFlags (other.groupFlags)
{}

USkinColorEntry::~USkinColorEntry () = default;

CmObject* USkinColorEntry::clone ()
{
	return new (std::nothrow) USkinColorEntry (*this);
}

//------------------------------------------------------------------------------
// UScheme
//------------------------------------------------------------------------------
UScheme::UScheme ()
: skinColors (new CmArray (0, 10))
{
	// The list owns its entries: what is added gives its reference to the list, and the destructor
	// releases the list alone.
	skinColors->ownership = 1;
	// Placeholder colours until loadSystemColors, reset or setColor runs. In this state the pen
	// and the brush of an index differ, 0 against 1.
	for (UPen& pen : pens)
		pen.setColor (UColor (0));
	for (UBrush& brush : brushes)
		brush.setColor (UColor (1));
	for (int32 i = 0; i < kNumMetrics; i++)
		metrics[i] = kDefaultMetrics[i];
}

UScheme::UScheme (const UScheme& other)
: CmObject (), loadedFromDescription (other.loadedFromDescription), skinColors (new CmArray (0, 10))
{
	skinColors->ownership = 1;
	for (int32 i = 0; i < kNumColors; i++)
	{
		pens[i] = other.pens[i];
		brushes[i] = other.brushes[i];
		groupFlags[i] = other.groupFlags[i];
	}
	for (int32 i = 0; i < kNumFonts; i++)
		fonts[i] = other.fonts[i];
	for (int32 i = 0; i < kNumMetrics; i++)
		metrics[i] = other.metrics[i];
	for (int32 i = 0; i < other.skinColors->getCount (); i++)
	{
		// The entries are shared with the other scheme, not cloned. The added reference is the one
		// this scheme's list takes over. The options below are cloned instead.
		CmObject* entry = other.skinColors->at (i);
		entry->addRef ();
		skinColors->add (entry);
	}
	if (other.options)
		options = static_cast<FAttributes*> (other.options->clone ());
}

UScheme::~UScheme ()
{
	skinColors->release ();
	if (options)
		options->release ();
}

CmObject* UScheme::clone ()
{
	return new (std::nothrow) UScheme (*this);
}

// Compares names exactly, including case. When the name is null or not found, out is left
// untouched and false tells the getColor methods to fill in their fallback.
bool UScheme::findSkinColor (const char8* name, UColor& out)
{
	if (!name)
		return false;
	for (int32 i = 0; i < skinColors->getCount (); i++)
	{
		auto* entry = static_cast<USkinColorEntry*> (skinColors->at (i));
		if (std::strcmp (entry->name.text8 (), name) == 0)
		{
			out = entry->color;
			return true;
		}
	}
	return false;
}

const UColor& UScheme::getStandardColor (int32 index)
{
	// Reads the brush, which has the pen's colour once the colour was set. An index outside the
	// table gives the colour of the default brush.
	return getBrush (index).getColor ();
}

const UBrush& UScheme::getBrush (int32 index)
{
	return isColorIndex (index) ? brushes[index] : defaultBrush ();
}

const UPen& UScheme::getPen (int32 index)
{
	return isColorIndex (index) ? pens[index] : defaultPen ();
}

// Returns a new control, or null when the kind is unknown or memory runs out. Style and value
// reach only the kinds whose constructors take them.
UControl* UScheme::createStandardControl (int32 kind, const URect& rect, int32 style, UValue* value,
                                          const char16* title)
{
	// Titles reach the controls as narrow text.
	String text (title ? title : u"");
	// ---- Drawn check boxes ----
	switch (kind)
	{
	// The help button's text argument is its help locator; it is titled "Help".
	case kHelpButton: return new (std::nothrow) UHelpButton (rect, nullptr, title ? text.text8 () : nullptr);
	// Without a title the check box and radio button get empty text, where the help button gets a
	// null pointer.
	case kCheckBox: return new (std::nothrow) UCustomCheckBox (rect, value, text.text8 ());
	case kRadioButton: return new (std::nothrow) UCustomRadioButton (rect, value, text.text8 ());
	default: break;
	}
	// ---- End of drawn check boxes ----
	switch (kind)
	{
	case kPushButton: return new (std::nothrow) UTextButton (rect, value, text.text8 (), style);
	case kScrollBar:
	{
		// The type is checked before the cast. A value of another class is not used, and the
		// scroll bar is then made with a null value.
		UScrollValue* scrollValue =
		    value && value->isKindOf (UScrollValue::classID ()) ? static_cast<UScrollValue*> (value) : nullptr;
		return new (std::nothrow) UScrollBar (rect, style, scrollValue);
	}
	case kProgressBar: return new (std::nothrow) UPlatformProgressBar (rect, value, style);
	case kSlider: return new (std::nothrow) USlider (rect, style, value);
	case kHelpButton:
	case kCheckBox:
	case kRadioButton:
	default: return nullptr;
	}
}

// Answers -1 for null or an unknown name. The methods taking a colour index treat -1 as outside
// the table, so the result can be passed on unchecked: setColor then does nothing and getBrush
// gives the default brush.
int32 UScheme::getColorNameIndex (const char8* name)
{
	if (!name)
		return -1;
	for (int32 i = 0; i < kNumColors; i++)
		if (std::strcmp (kColorNames[i], name) == 0)
			return i;
	return -1;
}

const char8* UScheme::getColorName (int32 index)
{
	return isColorIndex (index) ? kColorNames[index] : nullptr;
}

void UScheme::getColor (const char8* name, int32 predefinedIndex, UColor& out)
{
	if (!findSkinColor (name, out))
		out.setPredefined (predefinedIndex);
}

void UScheme::getColorOrARGB (const char8* name, uint32 argb, UColor& out)
{
	if (!findSkinColor (name, out))
		out.setARGB (argb);
}

void UScheme::getColorOrStandard (const char8* name, int32 standardIndex, UColor& out)
{
	// The fallback goes through getStandardColor, so even a bad standardIndex yields a colour,
	// that of the default brush.
	if (!findSkinColor (name, out))
		out = getStandardColor (standardIndex);
}

void UScheme::setColor (int32 index, const UColor& color, uint32 flags)
{
	if (!isColorIndex (index))
		return;
	// Pen and brush are changed together, since getStandardColor reads only the brush while
	// drawing code may take either.
	pens[index].setColor (color);
	brushes[index].setColor (color);
	groupFlags[index] = flags;
}

uint32 UScheme::getGroupFlags (int32 index) const
{
	return isColorIndex (index) ? groupFlags[index] : 0;
}

// Overwrites all standard colours, including those given through setColor, but leaves the group
// flags and the skin colours alone.
void UScheme::loadSystemColors ()
{
	for (int32 i = 0; i < kNumColors; i++)
	{
		const SystemSource& source = kSystemSources[i];
		UColor color;
		if (source.sysColor >= 0)
		{
			const DWORD value = GetSysColor (source.sysColor);
			// Windows gives 8 bits per channel and UColor takes 16, so each value moves to the
			// high byte: 0xF0 becomes 0xF000 and 0xFF becomes 0xFF00. The alpha of 0xFF00 is full
			// opacity on that same scale.
			color.set (uint16 (GetRValue (value) << 8), uint16 (GetGValue (value) << 8),
			           uint16 (GetBValue (value) << 8), 0xFF00);
		}
		else
			color.setPredefined (source.predefined);
		pens[i].setColor (color);
		brushes[i].setColor (color);
	}
}

void UScheme::reset ()
{
	// Clearing the flag lets reloadSystemColors update this scheme again when it is the main or
	// dialog scheme.
	loadedFromDescription = false;
	skinColors->removeAll ();
	loadSystemColors ();
	loadDefaultFonts ();
}

void UScheme::setSkinColor (const char8* name, const UColor& color, uint32 flags)
{
	if (!name)
		return;
	for (int32 i = 0; i < skinColors->getCount (); i++)
	{
		auto* entry = static_cast<USkinColorEntry*> (skinColors->at (i));
		if (std::strcmp (entry->name.text8 (), name) == 0)
		{
			// A known name only gets the new colour; its group flags stay as they were when the
			// entry was made. Updating in place keeps names unique in the list.
			entry->color = color;
			return;
		}
	}
	// The list takes over the new entry's reference, so nothing is released here. If memory runs
	// out the colour is not recorded.
	if (auto* entry = new (std::nothrow) USkinColorEntry (name, color, flags))
		skinColors->add (entry);
}

UScheme* UScheme::getMainScheme ()
{
	return mainScheme;
}

void UScheme::setMainScheme (UScheme* scheme)
{
	replaceScheme (mainScheme, scheme);
}

UScheme* UScheme::getDialogScheme ()
{
	return dialogScheme;
}

void UScheme::setDialogScheme (UScheme* scheme)
{
	replaceScheme (dialogScheme, scheme);
}

UScheme* UScheme::getSystemScheme ()
{
	return systemScheme;
}

void UScheme::setSystemScheme (UScheme* scheme)
{
	replaceScheme (systemScheme, scheme);
}

void UScheme::reloadSystemColors ()
{
	// A scheme loaded from a description keeps its own colours. The comparison below avoids
	// loading twice when one scheme serves as both main and dialog scheme.
	if (mainScheme && !mainScheme->loadedFromDescription)
		mainScheme->loadSystemColors ();
	if (dialogScheme && dialogScheme != mainScheme && !dialogScheme->loadedFromDescription)
		dialogScheme->loadSystemColors ();
}

UScheme* UScheme::getCurrentOverride ()
{
	return currentOverride;
}

// Takes no reference, unlike the three setters above. The caller must keep the scheme alive until
// it sets another one or null.
void UScheme::setCurrentOverride (UScheme* scheme)
{
	currentOverride = scheme;
}

// Can be null, when there is neither an override nor a main scheme.
UScheme* UScheme::currentOrDefault ()
{
	return currentOverride ? currentOverride : mainScheme;
}

UScheme* UScheme::currentOrDefault (UScheme* defaultScheme)
{
	return currentOverride ? currentOverride : defaultScheme;
}

int32 UScheme::getMetricIndex (const char8* name)
{
	if (!name)
		return -1;
	for (int32 i = 0; i < kNumMetrics; i++)
		if (std::strcmp (kMetricNames[i], name) == 0)
			return i;
	return -1;
}

const char8* UScheme::getMetricName (int32 index)
{
	return index >= 0 && index < kNumMetrics ? kMetricNames[index] : nullptr;
}

// Answers 0 for an index outside the table, so an unknown name passed through getMetricIndex,
// which gives -1, reads as 0.
int32 UScheme::getMetric (int32 index) const
{
	return index >= 0 && index < kNumMetrics ? metrics[index] : 0;
}

void UScheme::setMetric (int32 index, int32 value)
{
	if (index >= 0 && index < kNumMetrics)
		metrics[index] = value;
}

//------------------------------------------------------------------------------
// Options
//------------------------------------------------------------------------------
int32 UScheme::getOption (const char8* name) const
{
	// A missing option and one set to 0 look the same to the caller. The narrowing below loses
	// nothing for values written by setOption, which start as int32.
	int64 value = 0;
	if (!options || !name || !options->getInt64 (name, value))
		return 0;
	return static_cast<int32> (value);
}

void UScheme::setOption (const char8* name, int32 value)
{
	if (!name)
		return;
	// The attribute object is made on the first option set, so getOption, the copy constructor and
	// the destructor all have to expect null.
	if (!options)
		options = new FAttributes;
	options->setInt64 (name, value);
}
