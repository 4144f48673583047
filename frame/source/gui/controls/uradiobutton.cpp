/*
 * Paints a radio button's circle and dot with the pens and brushes of the colour scheme. drawBox
 * builds the picture in layers: the filled circle with its outline, a second edge clipped to the
 * lower right, then the dot if the button is on. Fill colours swap while the button is pressed,
 * and the ellipse outline mode is switched on for just the time of drawing.
 */
#include "gui/controls/uradiobutton.h"

#include "base/fclassregistry.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"

#include <numbers>
#include <new>

MetaClass UCustomRadioButton::metaClass ("UCustomRadioButton", &createFObject<UCustomRadioButton>, nullptr,
                                         &UCheckBoxBase::metaClass);

namespace {

// Indexes for the scheme's getPen and getBrush.
constexpr int32 kFrameTop = 7;
constexpr int32 kFrameBottom = 8;
constexpr int32 kDataFieldBack = 12;
constexpr int32 kDataFieldFore = 13;
constexpr float kFullCircle = float (2 * std::numbers::pi);

// Full ellipses are filled and outlined while the radio button draws.
class EllipseOutline
{
public:
	// The setting is not tied to one port, so it would affect later drawing elsewhere if left on.
	// The destructor resets it on every way out of drawBox, also the early return for a button
	// that is off.
	EllipseOutline () { setFilledEllipseOutline (true); }
	~EllipseOutline () { setFilledEllipseOutline (false); }
	EllipseOutline (const EllipseOutline&) = delete;
	EllipseOutline& operator= (const EllipseOutline&) = delete;
};

} // namespace

UCustomRadioButton::UCustomRadioButton (const URect& frameRect, UValue* newValue, const char8* title)
: UCheckBoxBase (frameRect, newValue, title)
{
	flags |= kRadio;
	sizeToSubviews (0, 0);
}

UCustomRadioButton::UCustomRadioButton ()
{
	flags |= kRadio;
}

UCustomRadioButton::UCustomRadioButton (const UCustomRadioButton& other) = default;

UCustomRadioButton::~UCustomRadioButton () = default;

CmObject* UCustomRadioButton::clone ()
{
	return new (std::nothrow) UCustomRadioButton (*this);
}

void UCustomRadioButton::drawBox (UDrawPort& port)
{
	UScheme* scheme = getScheme ();
	if (!scheme)
		return;
	EllipseOutline outline;
	const int32 boxSize = UCustomCheckBox::kBoxSize;
	// Centred vertically at the left edge: a view 20 high gives top 3 and a box of (0, 3, 13, 16).
	const int32 top = (getHeight () - boxSize) / 2;
	const URect box (0, top, boxSize, top + boxSize);
	bool enabled = value->isEnabled ();
	if (enabled && !isPressed ())
		port.setBrush (scheme->getBrush (kDataFieldBack));
	else
		port.setBrush (UBrush (getBackgroundColor ()));
	port.setPen (scheme->getPen (kFrameBottom));
	port.fillArc (box, 0.f, kFullCircle);

	// The light edge shows on the lower right only.
	URect savedClip;
	port.getClipRect (savedClip);
	// For that box the clip is (3, 6, 16, 19), which leaves the upper left of the first outline
	// untouched.
	port.setClipRect (URect (3, top + 3, boxSize + 3, top + boxSize + 3));
	port.setPen (scheme->getPen (kFrameTop));
	port.frameArc (box, 0.f, kFullCircle);
	// Put back before anything else is drawn through this port, or it would be cut to the shifted
	// square.
	port.setClipRect (savedClip);

	if (!isOn ())
		return;
	URect dot (box);
	// Leaves a dot of 5 x 5 in the middle of the 13 x 13 box.
	dot.rect.inset (4);
	port.setPen (scheme->getPen (kFrameBottom));
	// While pressed, the dot takes the brush that otherwise fills the circle, and the circle takes
	// the view's background colour.
	port.setBrush (scheme->getBrush (isPressed () ? kDataFieldBack : kDataFieldFore));
	port.fillArc (dot, 0.f, kFullCircle);
}
