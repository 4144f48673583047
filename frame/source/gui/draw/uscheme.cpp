#include "gui/draw/uscheme.h"

#include "base/fclassregistry.h"
#include "collect/cmarray.h"

#include <cstring>
#include <new>

MetaClass USkinColorEntry::metaClass ("USkinColorEntry", &createFObject<USkinColorEntry>, nullptr,
                                      &CmObject::metaClass);
MetaClass UScheme::metaClass ("UScheme", &createFObject<UScheme>, nullptr, &CmObject::metaClass);

namespace {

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

const char8* const kMetricNames[UScheme::kNumMetrics] = {
	"margin",           "buttonheight",        "buttonwidth",         "datafieldheight",
	"datafieldwidth",   "datafieldborder",     "scrollbarwidth",      "listrowheight",
	"radiobuttonheight", "checkboxheight",     "texteditframe",       "listboxframe",
	"tabheight",        "tabwidth",            "taboverlap",          "columnheaderheight",
	"columnheaderspacing", "expansionboxwidth", "expansionboxheight", "dlg.inset",
	"dlg.btn.inset.h",  "dlg.btn.inset.v",     "dlg.btn.spacing",     "dlg.btn.sizer.inset",
};

UScheme* mainScheme = nullptr;
UScheme* dialogScheme = nullptr;
UScheme* currentOverride = nullptr;

void replaceScheme (UScheme*& variable, UScheme* scheme)
{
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

UScheme::UScheme ()
: skinColors (new CmArray (0, 10))
{
	skinColors->ownership = 1;
	for (UBrush& brush : brushes)
		brush.setColor (UColor (1));
}

UScheme::~UScheme ()
{
	skinColors->release ();
}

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
	return brushes[index].getColor ();
}

const UBrush& UScheme::getBrush (int32 index)
{
	return brushes[index];
}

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
	return index >= 0 && index < kNumColors ? kColorNames[index] : nullptr;
}

void UScheme::setColor (int32 index, const UColor& color, uint32 flags)
{
	brushes[index].setColor (color);
	groupFlags[index] = flags;
}

void UScheme::reset ()
{
	for (int32 i = 0; i < kNumColors; i++)
		setColor (i, UColor (1), 0);
	skinColors->removeAll ();
	for (UFont& font : fonts)
		font = UFont ();
}

void UScheme::setSkinColor (const char8* name, const UColor& color, uint32 flags)
{
	for (int32 i = 0; i < skinColors->getCount (); i++)
	{
		auto* entry = static_cast<USkinColorEntry*> (skinColors->at (i));
		if (std::strcmp (entry->name.text8 (), name) == 0)
		{
			entry->color = color;
			return;
		}
	}
	skinColors->add (new USkinColorEntry (name, color, flags));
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

UScheme* UScheme::getCurrentOverride ()
{
	return currentOverride;
}

void UScheme::setCurrentOverride (UScheme* scheme)
{
	currentOverride = scheme;
}

UScheme* UScheme::currentOrDefault ()
{
	return currentOverride ? currentOverride : mainScheme;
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

int32 UScheme::getMetric (int32 index) const
{
	return index >= 0 && index < kNumMetrics ? metrics[index] : 0;
}

void UScheme::setMetric (int32 index, int32 value)
{
	if (index >= 0 && index < kNumMetrics)
		metrics[index] = value;
}
