/*
 * Builds a window around one image view or, without a usable image, around two labels, and then
 * centres it. The constructors that take an image source set the style first and then go through
 * initImage, buildLayout and placeCentred, so the window already has its size and place when they
 * return. buildLayout sets the info label only in the layout without an image. Showing splits into
 * a plain show for a splash window and a modal run that ends with the dialog's own release.
 */
#include "gui/dialogs/uaboutdialog.h"

#include "base/fstring.h"
#include "gui/app/uapp.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/controls/ulabel.h"
#include "gui/dialogs/updatecollector.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapresource.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ufont.h"
#include "gui/views/uimageview.h"

namespace aboutdialog_local {

constexpr uint32 kFrameBits = 0x200 | 0x80;
constexpr uint32 kSplashFlag = 0x800000;

} // namespace aboutdialog_local

using namespace aboutdialog_local;

uint32 UAboutDialog::getWindowStyle (bool splash, bool styleFlag)
{
	// Without the style flag the splash setting has no influence on the style.
	if (!styleFlag)
		return 0x808200;
	return splash ? 0x8802C0 : 0x800280;
}

UAboutDialog::UAboutDialog (bool splash, const char16* title, int32 bitmapResource, bool styleFlag)
: UModalDialog (URect (), 0, title)
, splash (splash)
{
	setStyle (getWindowStyle (splash, styleFlag));
	auto* resource = new UBitmapResource (bitmapResource);
	// A resource that yields no width counts as no image, so the dialog falls back to the title
	// layout instead of becoming an empty window.
	initImage (resource->getWidth () > 0 ? resource : nullptr);
	resource->release ();
}

UAboutDialog::UAboutDialog (bool splash, const char16* title, UBitmap* bitmap, bool styleFlag)
: UModalDialog (URect (), 0, title)
, splash (splash)
{
	setStyle (getWindowStyle (splash, styleFlag));
	initImage (bitmap);
}

UAboutDialog::UAboutDialog (const UAboutDialog& other)
: UModalDialog (other)
, splash (other.splash)
, infoLabel (other.infoLabel)
{
}

CmObject* UAboutDialog::clone ()
{
	return new UAboutDialog (*this);
}

void UAboutDialog::initImage (UBitmap* bitmap)
{
	UImage* image = nullptr;
	if (bitmap)
	{
		image = new UImage (URect (0, 0, bitmap->getWidth (), bitmap->getHeight ()), bitmap);
		// The image shows through where it is transparent.
		UColor background (getBackgroundColor ());
		background.setAlpha (0.0f);
		setBackgroundColor (UBrush (background));
	}
	buildLayout (image);
}

void UAboutDialog::buildLayout (UImage* imageView)
{
	URect content (0, 0, 400, 200);
	if (imageView)
	{
		content = imageView->getFrame ();
		addView (imageView);
	}
	else
	{
		// Only the layout without an image drops these bits: 0x800280 becomes 0x800000, and
		// 0x8802C0 becomes 0x880040.
		setStyle (getStyle () & ~kFrameBits);
		String title;
		if (gApplication)
			title.assign (gApplication->getTitle ());
		auto* titleLabel = new ULabel (content, title.text8 (), 0, ULabel::kAutoWidth);
		addView (titleLabel);
		const Rect& r = content.rect;
		// With the fixed area of 400 by 200 the info line lies at left 10, top 150, right 400,
		// bottom 190.
		auto* info = new ULabel (URect (r.left + 10, r.bottom - 50, r.right, r.bottom - 10), "", 0x21,
		                         ULabel::kAutoWidth);
		addView (info);
		infoLabel = info;
	}
	// The size must be set before centring, since placeCentred computes the position from the
	// current frame.
	setSize (UPoint (content.rect.getWidth (), content.rect.getHeight ()));
	placeCentred ();
}

void UAboutDialog::placeCentred ()
{
	// With one monitor the desktop's rectangle serves as the area to centre in; with several,
	// centring on the whole desktop could put the window across two screens, so monitor 0 is used.
	if (!gDesktop || gDesktop->getMonitorCount () == 1)
	{
		if (!gDesktop)
		{
			center ();
			return;
		}
		URect placed (frame);
		placed.rect.center (gDesktop->getRect ().rect);
		setPosition (UPoint (placed.rect.left, placed.rect.top));
		return;
	}
	centreInMonitor0 ();
}

void UAboutDialog::centreInMonitor0 ()
{
	URect monitor;
	if (!gDesktop || !gDesktop->getMonitorRect (0, monitor, false))
	{
		center ();
		return;
	}
	URect placed (frame);
	placed.rect.center (monitor.rect);
	setPosition (UPoint (placed.rect.left, placed.rect.top));
}

bool UAboutDialog::mouseDown (const UPoint& where)
{
	if (UView::mouseDown (where) || splash)
		return true;
	if (gController && gController->isDragGesture ())
		beginWindowDrag (where);
	else
		close ();
	return true;
}

void UAboutDialog::setInfoText (const char16* text)
{
	if (!infoLabel)
		return;
	UpdateCollector collector (this, true);
	// The label fits itself to the text at once; the collector's end redraws
	// the whole window.
	updatePlacement (false);
	infoLabel->setName16 (text ? text : u"");
}

bool UAboutDialog::show ()
{
	if (splash)
	{
		setWindowFlag (kSplashFlag, true);
		bool shown = UModalDialog::show ();
		update ();
		return shown;
	}
	// The modal run shows the window through this very operation.
	if (inModalRun)
		return UModalDialog::show ();
	inModalRun = true;
	runModal ();
	inModalRun = false;
	// This may destroy the dialog, so no member may be touched after it.
	release ();
	return true;
}

bool UAboutDialog::setImage (UBitmap* bitmap)
{
	ViewClassFilter filter ("UImage");
	auto* image = static_cast<UImage*> (findView (filter));
	if (!image)
		return false;
	UBitmap* current = image->getCurrentFrame ();
	// A missing current bitmap counts as a different size. A null bitmap is still handed to the
	// image view, but the window then keeps its size and place.
	bool sameSize = current && bitmap && current->getWidth () == bitmap->getWidth () &&
	                current->getHeight () == bitmap->getHeight ();
	image->setBitmap (bitmap);
	if (!sameSize && bitmap)
	{
		setSize (UPoint (bitmap->getWidth (), bitmap->getHeight ()));
		centreInMonitor0 ();
	}
	return true;
}

ULabel* UAboutDialog::addLabel (const URect& rect, const char16* text, const UFont& font, int32 style)
{
	auto* label = new ULabel (rect, "", style, ULabel::kAutoWidth);
	label->setName16 (text ? text : u"");
	label->setFont (font);
	// Sizing comes after the text and the font are set, because both decide how much room the
	// label needs.
	label->sizeToSubviews (0, 0);
	addView (label);
	return label;
}

ULabel* UAboutDialog::addInsetLabel (const char16* text, const UFont& font, int32 edges, int32 horizontalInset,
                                     int32 verticalInset)
{
	// Edges without their bit stay at the dialog's border. In a dialog of 400 by 200, edges 0x21
	// with insets 10 and 20 give left 10, top 0, right 400, bottom 180. The same bits go on to the
	// label as its style.
	Rect r (0, 0, getWidth (), getHeight ());
	if (edges & 0x1)
		r.left += horizontalInset;
	if (edges & 0x2)
		r.right -= horizontalInset;
	if (edges & 0x10)
		r.top += verticalInset;
	if (edges & 0x20)
		r.bottom -= verticalInset;
	return addLabel (URect (r), text, font, edges);
}
