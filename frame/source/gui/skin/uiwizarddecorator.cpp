/*
 * Shifts hue, saturation and lightness of a description's bitmaps and scheme colours, one active
 * transform after another. For each transform, decorate first runs the bitmap pass, which gathers
 * work items and hands them to parallel workers, and then the colour pass, which reads, shifts and
 * writes back each matching colour in turn. Both passes select elements by testing their group
 * word against the transform's group bits, and both get the deltas to apply from
 * createElementTransform. Bitmap work lands on root images, so whatever shares a root changes with
 * it.
 */
#include "gui/skin/uiwizarddecorator.h"

#include "base/fclassregistry.h"
#include "collect/cmarray.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ucolortransform.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiwizard.h"

#include <set>

MetaClass UIWizardDecoratorItem::metaClass ("UIWizardDecoratorItem", nullptr, nullptr, &CmObject::metaClass);

UIWizardDecoratorItem::UIWizardDecoratorItem (IColorTransform* transform, UBitmap* image)
: transform (transform), image (image)
{
	// The item takes its own references, so the creator may drop its reference to the transform as
	// soon as the item exists. The destructor gives both back.
	if (transform)
		transform->addRef ();
	if (image)
		image->addRef ();
}

// Delegates to the main constructor so that the copy adds references of its own; a memberwise copy
// would release the two objects once too often.
UIWizardDecoratorItem::UIWizardDecoratorItem (const UIWizardDecoratorItem& other)
: UIWizardDecoratorItem (other.transform, other.image)
{}

UIWizardDecoratorItem::~UIWizardDecoratorItem ()
{
	if (transform)
		transform->release ();
	if (image)
		image->release ();
}

CmObject* UIWizardDecoratorItem::clone ()
{
	return new UIWizardDecoratorItem (*this);
}

namespace wizarddecorator {

constexpr int32 kBitmapCode = 8;
constexpr int32 kFilmStripCode = 9;
constexpr int32 kDynamicBitmapCode = 10;
constexpr int32 kSectionCode = 13;
constexpr int32 kColorCode = 22;
constexpr int32 kMinItemsPerWorker = 40;

class ApplyFunctor: public CmArrayFunctor
{
public:
	void apply (CmObject* element) override
	{
		// The cast is unchecked: a list given to this functor may hold nothing but
		// UIWizardDecoratorItem objects.
		auto* item = static_cast<UIWizardDecoratorItem*> (element);
		UIWizardDecorator::applyTransform (item->getTransform (), item->getImage ());
	}
};

bool isBitmapKind (int32 code)
{
	// A true result also permits the cast to UIBitmapElement in recolourBitmaps, so a code may be
	// added here only if its elements are of that class.
	return code == kBitmapCode || code == kFilmStripCode || code == kDynamicBitmapCode || code == kSectionCode;
}

void recolourBitmaps (UIDescription* description, IColorTransform* transform)
{
	UIDescriptionElement* resources = description->getResourcesSection ();
	CmArray items (100, 100);
	items.ownership = 1;
	// Film strips, dynamic bitmaps and references share another bitmap's root
	// image: each root takes this transform once, so that no two workers touch
	// the same pixels and nothing is shifted twice.
	std::set<UBitmap*> roots;
	for (int32 i = 0; i < resources->countChildren (); i++)
	{
		UIDescriptionElement* child = resources->getChild (i);
		if (!isBitmapKind (child->getCode ()))
			continue;
		const uint32 group = static_cast<UIBitmapElement*> (child)->group;
		// The groups are bit masks and one common bit is enough: 0x6 and 0x2 match, 0x4 and 0x2 do
		// not.
		if ((group & transform->getGroup ()) == 0)
			continue;
		UBitmap* image = description->loadBitmapImage (child);
		UBitmap* root = UIWizardDecorator::getRootImage (image);
		// An image that did not load gives a null root and is skipped. The set lives for one call
		// only, so a later transform can shift the same root again.
		if (!root || !roots.insert (root).second)
			continue;
		IColorTransform* elementTransform = UIWizardDecorator::createElementTransform (transform, group);
		// The item carries the image as loaded; applyTransform walks to the root again in the
		// worker.
		UIWizardDecoratorItem* item = new UIWizardDecoratorItem (elementTransform, image);
		// A refused item does not belong to the list, so it is released here.
		if (!items.add (item))
			item->release ();
		// Drops the reference from createElementTransform; the item holds its own.
		elementTransform->release ();
	}
	ApplyFunctor functor;
	// The functor and the list are locals, so the work has to be finished before this function
	// returns.
	items.performParallel (functor, 0, kMinItemsPerWorker);
}

void recolourColors (UIDescription* description, IColorTransform* transform)
{
	UIDescriptionElement* scheme = description->getSchemeSection ();
	for (int32 i = 0; i < scheme->countChildren (); i++)
	{
		UIDescriptionElement* child = scheme->getChild (i);
		if (child->getCode () != kColorCode)
			continue;
		const uint32 group = static_cast<UIColorElement*> (child)->group;
		if ((group & transform->getGroup ()) == 0)
			continue;
		IColorTransform* elementTransform = UIWizardDecorator::createElementTransform (transform, group);
		UColor color;
		// A name that yields no colour is left as it is, but its transform is still released
		// below.
		if (description->getColor (child->getName ().text8 (), color))
		{
			color.adjustHSL (static_cast<float> (elementTransform->getDeltaHue ()),
			                 static_cast<float> (elementTransform->getDeltaSat ()),
			                 static_cast<float> (elementTransform->getDeltaLum ()));
			description->setColor (child->getName ().text8 (), color);
		}
		elementTransform->release ();
	}
	// The main scheme is loaded once per transform, after the loop, so it receives the section
	// with all of this transform's colours written.
	if (UScheme* mainScheme = UScheme::getMainScheme ())
		mainScheme->loadFromElement (scheme);
}

} // namespace wizarddecorator

void UIWizardDecorator::decorate (UIWizard* wizard, IColorGroupHandler* transforms)
{
	if (!wizard || !transforms)
		return;
	int32 count = 0;
	if (transforms->getCount (count) == 1 || count <= 0)
		return;
	for (int32 i = 0; i < count; i++)
	{
		IColorTransform* transform = nullptr;
		if (transforms->getTransform (i, transform) != kResultOk || !transform || !transform->isActive ())
			continue;
		// Bitmaps and colours are handled under the same transform before the next one starts, so
		// an element whose group bits match two transforms is visited twice.
		if (UIDescription* description = wizard->getDescription ())
			wizarddecorator::recolourBitmaps (description, transform);
		if (UIDescription* description = wizard->getDescription ())
			wizarddecorator::recolourColors (description, transform);
	}
}

UBitmap* UIWizardDecorator::getRootImage (UBitmap* image)
{
	while (image)
	{
		UBitmap* source = image->getSourceBitmap ();
		// A bitmap that names no source or names itself ends the chain.
		if (!source || source == image)
			break;
		image = source;
	}
	return image;
}

void UIWizardDecorator::applyTransform (IColorTransform* transform, UBitmap* image)
{
	UBitmap* root = getRootImage (image);
	if (!root || !transform)
		return;
	root->applyHSL (transform->getDeltaHue (), transform->getDeltaSat (), transform->getDeltaLum ());
}

IColorTransform* UIWizardDecorator::createElementTransform (IColorTransform* groupTransform, uint32 groupWord)
{
	// Without follow bits the element shares the group's transform. The added reference lets
	// callers release the result the same way in both cases.
	if ((groupWord & kGroupFollowMask) == 0)
	{
		groupTransform->addRef ();
		return groupTransform;
	}
	int32 hue = 0, sat = 0, lum = 0;
	// With follow bits the deltas depend on the element's group word, so a separate transform is
	// made and the group's own one stays unchanged for other elements.
	UColorTransform::getElementDeltas (groupTransform, groupWord, hue, sat, lum);
	return new UColorTransform (groupTransform->getGroup (), hue, sat, lum);
}
