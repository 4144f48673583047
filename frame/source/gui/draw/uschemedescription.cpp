// The scheme side of view descriptions: applying a description's "scheme"
// element and writing the scheme back as its children.

#include "gui/draw/uscheme.h"

#include "gui/skin/uidescriptionelement.h"
#include "gui/skin/uidescriptionfonts.h"
#include "gui/skin/uielementkinds.h"

bool UScheme::loadFromElement (UIDescriptionElement* schemeElement)
{
	// Set before the null test, so a null element marks the scheme too, and reloadSystemColors
	// then leaves its colours alone.
	loadedFromDescription = true;
	if (!schemeElement)
		return true;
	for (int32 i = 0; i < schemeElement->countChildren (); i++)
	{
		UIDescriptionElement* child = schemeElement->getChild (i);
		const char8* name = child->getName ().text8 ();
		switch (child->getCode ())
		{
		case UIColorElement::kElementCode:
		{
			auto* element = static_cast<UIColorElement*> (child);
			const int32 index = getColorNameIndex (name);
			// A name outside the colour table becomes a skin colour, whereas metric and font names
			// outside their tables are dropped.
			if (index >= 0)
				setColor (index, element->color, element->group);
			else
				setSkinColor (name, element->color, element->group);
			break;
		}
		case UISizeElement::kElementCode:
		{
			const int32 index = getMetricIndex (name);
			if (index >= 0)
				setMetric (index, static_cast<UISizeElement*> (child)->value);
			break;
		}
		case UIFontElement::kElementCode:
		{
			const int32 index = getFontIndex (name);
			UFont font;
			// When the element yields no font, the scheme keeps the one it has.
			if (index >= 0 && fontFromElement (static_cast<UIFontElement*> (child), font))
				setFont (index, font);
			break;
		}
		default: break;
		}
	}
	return true;
}

void UScheme::exportMetrics (UIDescriptionElement* element, bool replace)
{
	if (!element)
		return;
	// Without replace the old children stay in front of the new ones. loadFromElement walks in
	// order, so for a standard name that occurs twice the later child wins.
	if (replace)
		element->deleteChildrenOfKind (UISizeElement::kElementCode);
	for (int32 i = 0; i < kNumMetrics; i++)
	{
		auto* size = new UISizeElement;
		size->setName (getMetricName (i));
		size->value = getMetric (i);
		element->addChild (size);
	}
}

void UScheme::exportFonts (UIDescriptionElement* element, bool replace)
{
	if (!element)
		return;
	if (replace)
		element->deleteChildrenOfKind (UIFontElement::kElementCode);
	for (int32 i = 0; i < kNumFonts; i++)
	{
		// Read through the virtual getter, so a derived scheme exports the font it answers rather
		// than the stored one. The metrics and colours are read in the same way.
		const UFont& font = getFont (i);
		auto* child = new UIFontElement;
		child->setName (getFontName (i));
		String face (font.getName ());
		face.makeNarrow (65001);
		child->face.assign (face);
		child->size = font.getSize ();
		child->style = static_cast<uint16> (font.getStyle ());
		child->mode = font.getOptions ();
		UIDescriptionElement::formatColor (child->color, font.getColor ());
		element->addChild (child);
	}
}

void UScheme::exportColors (UIDescriptionElement* element, bool replace)
{
	if (!element)
		return;
	if (replace)
		element->deleteChildrenOfKind (UIColorElement::kElementCode);
	// Covers the standard table alone; the skin colours that loadFromElement may have added are
	// not written.
	for (int32 i = 0; i < kNumColors; i++)
	{
		auto* color = new UIColorElement;
		color->setName (getColorName (i));
		color->color = getStandardColor (i);
		element->addChild (color);
	}
}
