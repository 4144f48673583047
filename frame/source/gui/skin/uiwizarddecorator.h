#pragma once
// Recolouring a builder's description by colour-group transforms: the bitmap
// resources in parallel, the scheme colours one after the other.

#include "collect/cmobject.h"

class IColorGroupHandler;
class IColorTransform;
class UBitmap;
class UIWizard;

// One transform and one image, the unit of the parallel bitmap work. Holds a
// reference to each; either may be null.
class UIWizardDecoratorItem: public CmObject
{
public:
	DECLARE_CMCLASS (UIWizardDecoratorItem, CmObject)

	UIWizardDecoratorItem (IColorTransform* transform, UBitmap* image);
	UIWizardDecoratorItem (const UIWizardDecoratorItem& other);
	~UIWizardDecoratorItem () override;
	UIWizardDecoratorItem& operator= (const UIWizardDecoratorItem&) = delete;
	CmObject* clone () override;

	IColorTransform* getTransform () const { return transform; }
	UBitmap* getImage () const { return image; }

private:
	IColorTransform* transform;
	UBitmap* image;
};

struct UIWizardDecorator
{
	// For every transform of the list that has an effect: the description's
	// bitmap resources of its group, each root image once (by the first of its
	// elements in section order), then its scheme colours; at the end the
	// scheme section goes to the main scheme again. Nothing without a
	// description or transforms. Runs on the calling thread, which waits for
	// the workers of the bitmap step.
	static void decorate (UIWizard* wizard, IColorGroupHandler* transforms);
	// Shifts the image's root image (the source of its sources) by the
	// transform's three deltas. Nothing for a null image or transform.
	static void applyTransform (IColorTransform* transform, UBitmap* image);
	// The root image: the image's source, asked until it answers itself.
	static UBitmap* getRootImage (UBitmap* image);
	// What an element of the group word receives from its group's transform:
	// that transform itself (a reference added) without follow bits, else a
	// new one. The caller releases it.
	static IColorTransform* createElementTransform (IColorTransform* groupTransform, uint32 groupWord);
};
