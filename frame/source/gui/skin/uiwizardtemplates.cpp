/*
 * Turns template elements of a description into live views and windows. buildTemplate makes or
 * refills the outer view, sets scheme and background, then passes the content to buildChildren,
 * which picks a builder by element code and recurses through it. Conditions, loop variables and
 * defined words are state of the wizard: a builder that pushes or defines something does so before
 * its children are built and takes it back afterwards, in step with the nesting. The scheme
 * override is global and likewise restored at the end. Sizes are mostly settled after the children
 * exist, because empty dimensions are taken from the content.
 */
#include "gui/skin/uiwizard.h"

#include "collect/cmlinkedlist.h"
#include "gui/app/icontroller.h"
#include "gui/app/ubaseview.h"
#include "gui/app/udocwindow.h"
#include "gui/app/uschemescope.h"
#include "gui/app/uvalue.h"
#include "gui/app/uview.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uitemplatebuilder.h"
#include "gui/skin/uiviewelement.h"
#include "gui/views/uimageview.h"
#include "gui/views/urowcolumn.h"
#include "gui/views/useparatorview.h"
#include "gui/views/uscrollview.h"
#include "gui/views/uvaluedefinetable.h"

#include <cstdlib>
#include <vector>

namespace {

// buildChildren tests for these codes before it tries asViewElement, so an element with one of
// them is normally handled by its own branch and not as a plain view.
constexpr int32 kFrameCode = 34;
constexpr int32 kRowCode = 35;
constexpr int32 kColCode = 36;
constexpr int32 kVariantCode = 38;
constexpr int32 kControllerCode = 39;
constexpr int32 kSeparatedCode = 40;
constexpr int32 kForCode = 42;
constexpr int32 kSetCode = 43;
constexpr int32 kMutableCode = 44;
constexpr int32 kScrollViewCode = 88;
constexpr int32 kValueDefineCode = 108;

// Bits of a template's viewStyle. buildTemplate copies them to base flags only when it creates the
// view; an existing target keeps the flags it has.
constexpr uint32 kViewStyleFocusController = 0x1;
constexpr uint32 kViewStyleStrippable = 0x2;
constexpr uint32 kViewStyleAlwaysResize = 0x4;

// What a loop does with a pass whose condition fails. With neither bit set, the first failing pass
// ends the loop.
constexpr uint32 kLoopFailSkip = 0x1;
constexpr uint32 kLoopFailSpace = 0x2;

// Parts between "|", trimmed, empty parts kept.
std::vector<String> splitParts (const char8* text)
{
	std::vector<String> parts;
	String whole (text ? text : "");
	const char8* p = whole.text8 ();
	const char8* start = p;
	// The end of the text is treated like a separator, so the last part is stored before the loop
	// stops. "a| b |" gives "a", "b" and "", and an empty or null text gives one empty part, not
	// an empty list.
	for (;; p++)
	{
		if (*p == '|' || *p == 0)
		{
			String part;
			part.assign (start, static_cast<int32> (p - start));
			part.trim ();
			parts.push_back (part);
			if (*p == 0)
				break;
			start = p + 1;
		}
	}
	return parts;
}

UIViewElement* asViewElement (UIDescriptionElement* element)
{
	// The kind is tested before the cast, so callers can use the null result as the answer to "is
	// this a view element".
	return element && element->isKindOf (UIViewElement::kElementCode) ? static_cast<UIViewElement*> (element)
	                                                                    : nullptr;
}

// Moves the subviews from index on by the offset.
void shiftSubviews (UView* parent, int32 from, const Point& offset)
{
	// Works on a copy of the list, so that moving frames cannot disturb the iteration.
	std::vector<UView*> views (parent->getSubviews ());
	for (size_t i = static_cast<size_t> (from); i < views.size (); i++)
	{
		URect frame (views[i]->getFrame ());
		frame.rect.left += offset.x;
		frame.rect.right += offset.x;
		frame.rect.top += offset.y;
		frame.rect.bottom += offset.y;
		views[i]->setFrame (frame, false);
	}
}

} // namespace

//------------------------------------------------------------------------------

UView* collapseSingleChildView (UView* view)
{
	// The passed view may be released here, so the caller must go on with the returned pointer
	// only. A view that is not strippable, or has no subview or several, comes back unchanged.
	if (!view)
		return nullptr;
	if (!view->isKindOf ("UBaseView"))
		return view;
	UBaseView* base = static_cast<UBaseView*> (view);
	if (!base->hasBaseFlag (UIWizard::kStrippableView) || base->countSubviews () != 1)
		return view;
	UView* child = base->getFirstSubview ();
	// Taking the subview out hands its reference to us.
	base->removeView (child);
	base->release ();
	return child;
}

//------------------------------------------------------------------------------

UView* UIWizard::createViewFromTemplate (const char8* name, IController* controller, int32)
{
	// The last argument is not used; the call ends in the overload below with no target, so a new
	// view is made.
	return createViewFromTemplate (name, controller, static_cast<UBaseView*> (nullptr));
}

UView* UIWizard::createViewFromTemplate (const char8* name, IController* controller, UBaseView* target)
{
	if (!name || !description)
		return nullptr;
	UIDescriptionElement* templateElement = description->findTemplate (name);
	if (!templateElement)
		return nullptr;
	return buildTemplate (templateElement, controller, target);
}

UView* UIWizard::buildTemplate (UIDescriptionElement* element, IController* controller, UView* target)
{
	if (!element || !element->isKindOf (UITemplateElement::kElementCode))
		return nullptr;
	UITemplateElement* templateElement = static_cast<UITemplateElement*> (element);

	URect sizeRect;
	templateElement->getSizeRect (sizeRect);
	// One missing dimension is enough to fit both to the content. The rectangle then starts with
	// no extent at its left and top, and the view grows once its children are built.
	bool fitToContent = templateElement->width <= 0 || templateElement->height <= 0;
	if (fitToContent)
		sizeRect = URect (sizeRect.rect.left, sizeRect.rect.top, sizeRect.rect.left, sizeRect.rect.top);

	String title (templateElement->title);
	UView* view = nullptr;
	UBaseView* baseView = nullptr;
	if (target)
	{
		// A given target is emptied and reused. It keeps its name when the template has no title,
		// and its controller is not replaced further down.
		view = target;
		view->removeAllViews ();
		if (!title.isEmpty ())
			view->setName (title.text8 ());
		view->setFrame (sizeRect, false);
		if (view->isKindOf ("UBaseView"))
		{
			baseView = static_cast<UBaseView*> (view);
			baseView->setWindowStyle (templateElement->windowStyle);
		}
	}
	else
	{
		baseView = new UBaseView (sizeRect, templateElement->windowStyle, title.text8 ());
		baseView->setDescriptionText (templateElement->getName ().text8 ());
		baseView->setBaseFlag (UBaseView::kFromDescription, true);
		uint32 viewStyle = templateElement->viewStyle;
		baseView->setBaseFlag (UBaseView::kTakesControllerFocus, (viewStyle & kViewStyleFocusController) != 0);
		baseView->setBaseFlag (kStrippableView, (viewStyle & kViewStyleStrippable) != 0);
		baseView->setBaseFlag (UBaseView::kFollowsSubviews, (viewStyle & kViewStyleAlwaysResize) != 0);
		view = baseView;
	}

	if (!templateElement->getData ().isEmpty () && controller)
	{
		// A controller that has no sub-controller of this name stays in use itself. From here on
		// the chosen one serves the children, the wallpaper and the viewCreated call.
		if (IController* sub = controller->getController (templateElement->getData ().text8 ()))
			controller = sub;
	}

	const int32* limits = templateElement->sizeLimits;
	// Four zeros mean that the template sets no limits; a single value other than zero applies all
	// four.
	if (baseView && (limits[0] || limits[1] || limits[2] || limits[3]))
		baseView->setSizeLimits (URect (limits[0], limits[1], limits[2], limits[3]));

	UScheme* scheme = findScheme (templateElement->scheme.text8 ());
	// Kept so that nested templates can set an override of their own and hand this one back. Every
	// way out below this point has to pass the restore at the end, or the scheme would leak into
	// later builds.
	UScheme* previousOverride = UScheme::getCurrentOverride ();
	if (scheme)
	{
		UScheme::setCurrentOverride (scheme);
		if (baseView)
			baseView->setScheme (scheme);
	}

	UView* content = view;
	UImage* imageView = nullptr;
	const uint32 backgroundStyle = templateElement->backgroundStyle;
	if (!templateElement->background.isEmpty ())
	{
		const char8* background = templateElement->background.text8 ();
		// The background name is looked up as a bitmap first and read as a colour only when there
		// is no such bitmap element. A bitmap that is known but cannot be loaded leaves the view
		// without a background.
		if (description->findBitmapElement (background))
		{
			if (UBitmap* bitmap = description->getBitmap (background, true))
			{
				URect imageRect (0, 0, bitmap->getWidth (), bitmap->getHeight ());
				imageView = UImage::createImageView (imageRect, bitmap, backgroundStyle, URect ());
				if (imageView)
				{
					view->addView (imageView);
					// With a style the image follows the view's size. Without one the image
					// decides it, so the fit to the content is switched off.
					if (backgroundStyle != 0)
						imageView->setAttachment (UView::kAttachAll);
					else
						fitToContent = false;
					view->hide ();
					// The view takes the bitmap's size at its present position, even if the
					// template gave another size.
					URect frame (imageRect);
					frame.rect.moveTo (Point (view->getFrame ().rect.left, view->getFrame ().rect.top));
					view->setFrame (frame, false);
					view->show ();
					// The children go into the image view, not beside it.
					content = imageView;
				}
			}
		}
		else
		{
			UColor color;
			if (resolveColor (background, color) && baseView)
				baseView->setBackground (UBrush (color));
		}
	}

	buildChildren (content, templateElement, controller);

	// The image holds the children, so it is sized first; the fit of the outer view below then
	// measures the result.
	if (imageView && backgroundStyle != 0)
		imageView->sizeToSubviews (0, 0);

	if (fitToContent)
	{
		view->sizeToSubviews (0, 0);
		// The position is set again after the fit only if both coordinates are positive: (10, 20)
		// is restored, (10, 0) is left as the fit made it.
		if (sizeRect.rect.left > 0 && sizeRect.rect.top > 0)
		{
			URect frame (view->getFrame ());
			frame.rect.moveTo (Point (sizeRect.rect.left, sizeRect.rect.top));
			view->setFrame (frame, false);
		}
	}

	if (!templateElement->wallpaper.isEmpty ())
	{
		if (UIDescriptionElement* wallpaper = description->findTemplate (templateElement->wallpaper.text8 ()))
		{
			if (UView* paper = buildTemplate (wallpaper, controller, nullptr))
			{
				// Built after the fit, so the wallpaper takes the view's final size and has no
				// part in finding it. Index 0 puts it before the content in the subview order.
				paper->setFrame (URect (0, 0, view->getWidth (), view->getHeight ()), false);
				paper->setAttachment (UView::kAttachAll);
				view->insertView (0, paper);
			}
		}
	}

	if (templateElement->attachment != 0)
		view->setAttachment (templateElement->attachment & 0xFFFF);

	if (!target && baseView)
		baseView->setController (controller);
	if (scheme && baseView)
		baseView->setScheme (scheme);
	// The controller is told last, when children, size and attachment are in place, but while the
	// template's scheme override is still set.
	if (controller)
		controller->viewCreated (view, templateElement);

	UScheme::setCurrentOverride (previousOverride);
	return view;
}

//------------------------------------------------------------------------------

void UIWizard::buildChildren (UView* parent, UIDescriptionElement* element, IController* controller)
{
	if (!parent || !element)
		return;
	// A build step may change the list (nothing here does); walk a copy.
	std::vector<UIDescriptionElement*> children;
	for (int32 i = 0; i < element->countChildren (); i++)
		children.push_back (element->getChild (i));

	for (UIDescriptionElement* child : children)
	{
		int32 code = child->getCode ();
		// The order of the branches matters: the special codes come first, then view elements, and
		// whatever is left only passes its children on to the same parent.
		if (code == kFrameCode || code == kRowCode || code == kColCode)
			buildRowColumn (parent, child, controller);
		else if (code == kVariantCode && !child->getName ().isEmpty ())
		{
			// A variant makes no view of its own: its children go straight into the parent, or are
			// left out together when the condition fails.
			if (evaluateCondition (child->getName ().text8 (), controller))
				buildChildren (parent, child, controller);
		}
		else if (code == kScrollViewCode)
			buildScrollView (parent, child, controller);
		else if (code == kValueDefineCode)
		{
			if (UValueDefineTable* table = UValueDefineTable::instance (true))
				table->ensure (static_cast<UIValueDefineElement*> (child), controller);
		}
		else if (code == kControllerCode)
		{
			// Without a controller, or when it has no sub-controller of this name, the whole
			// subtree is left out. buildTemplate differs: it goes on with the outer controller.
			if (!controller)
				continue;
			String name (substituteVariables (child->getName ().text8 (), false));
			if (IController* sub = controller->getController (name.text8 ()))
				buildChildren (parent, child, sub);
		}
		else if (code == kSeparatedCode)
			buildSeparated (parent, child, controller);
		else if (code == kForCode)
			buildLoop (parent, child, controller);
		else if (code == kSetCode)
		{
			// The words hold only while this subtree is built, so conditions on later siblings do
			// not see them.
			std::vector<String> words = splitParts (child->getName ().text8 ());
			for (const String& word : words)
				defineWord (word.text8 ());
			buildChildren (parent, child, controller);
			for (const String& word : words)
				undefineWord (word.text8 ());
		}
		else if (code == kMutableCode)
			buildMutable (parent, child, controller);
		else if (UIViewElement* viewElement = asViewElement (child))
		{
			UView* view = createViewFromElement (parent, viewElement, controller);
			// When no view is made, its children are not built either.
			if (!view)
				continue;
			// The children of a radio group are not built as views here.
			if (!view->isKindOf ("URadioGroup"))
				buildChildren (view, child, controller);
			// The size is taken from the subviews only now, since they did not exist before
			// buildChildren.
			if (viewElement->width <= 0 || viewElement->height <= 0)
				view->sizeToSubviews (0, 0);
		}
		else
			buildChildren (parent, child, controller);
	}
}

//------------------------------------------------------------------------------

void UIWizard::buildRowColumn (UView* parent, UIDescriptionElement* child, IController* controller)
{
	UIFrameElement* element = static_cast<UIFrameElement*> (child);
	// Only the row code sets bit 0x1; the frame and column codes both set 0x2. The element's own
	// style bits are kept.
	uint32 style = element->style | (element->getCode () == kRowCode ? 0x1u : 0x2u);
	URowColumn* rowColumn = new URowColumn (URect (0, 0, element->width, element->height), style);
	rowColumn->setName (element->title.text8 ());
	rowColumn->setMargins (element->margin, element->margin, element->spacing, element->spacing);

	buildChildren (rowColumn, element, controller);

	rowColumn->hide ();
	rowColumn->sizeToSubviews (0, 0);
	URect frame (rowColumn->getFrame ());
	// The given size acts as a minimum: with a width of 200, content of 150 is widened to 200 and
	// content of 260 stays at 260. A zero leaves that dimension to the content.
	if (element->width != 0 && frame.rect.getWidth () < element->width)
		frame.setWidth (element->width);
	if (element->height != 0 && frame.rect.getHeight () < element->height)
		frame.setHeight (element->height);
	rowColumn->setFrame (frame, false);
	rowColumn->show ();

	if (element->attachment != 0)
		rowColumn->setAttachment (element->attachment & 0xFFFF);
	// Added when its size is final, so the parent never holds the row or column half built.
	parent->addView (rowColumn);
}

void UIWizard::buildLoop (UView* parent, UIDescriptionElement* child, IController* controller)
{
	UIForElement* element = static_cast<UIForElement*> (child);
	const int32 from = element->rangeFirst;
	const int32 to = element->rangeSecond;
	const int32 step = element->step;
	// A step that is not positive would never come to an end: no passes.
	if (step <= 0)
		return;

	const int32 direction = to > from ? 1 : (to < from ? -1 : 0);
	// The step is given without a sign and the direction supplies it: from 4 to 2 with step 1 the
	// variable takes the values 4, 3, 2.
	const int32 increment = direction * step;
	const int32 passes = (std::abs (to - from) + 1) / step;

	UIWizardVariable* variable = new UIWizardVariable (element->getName ().text8 (), CmVariant (0));
	// Pushed once for the whole loop; each pass only replaces the value. The pointer stays usable
	// until the pop below, which requires nested builders to pop exactly what they pushed.
	variables.push (variable);

	Point accumulator;
	const Point offset (element->offsetX, element->offsetY);
	int32 v = from;
	for (int32 pass = 0; pass < passes; pass++)
	{
		variable->value = CmVariant (v);
		// Advanced before the condition is tested, so a pass that is skipped still moves on to the
		// next value.
		v += increment;
		if (!element->condition.isEmpty () && !evaluateCondition (element->condition.text8 (), controller))
		{
			// Skip leaves no gap, space does. With an offset of (0, 20) and a failing second pass,
			// the third pass is moved by 20 under skip and by 40 under space. If both bits are
			// set, skip wins.
			if (element->style & kLoopFailSkip)
				continue;
			if (element->style & kLoopFailSpace)
			{
				accumulator.x += offset.x;
				accumulator.y += offset.y;
				continue;
			}
			break;
		}
		// The count marks where this pass begins, so that only its own new subviews are shifted.
		// The first pass stays in place, the later ones move by the offsets collected so far.
		int32 before = parent->countSubviews ();
		buildChildren (parent, element, controller);
		if (accumulator.x != 0 || accumulator.y != 0)
			shiftSubviews (parent, before, accumulator);
		accumulator.x += offset.x;
		accumulator.y += offset.y;
	}

	if (CmObject* popped = variables.pop ())
		popped->release ();
}

void UIWizard::buildMutable (UView* parent, UIDescriptionElement* child, IController* controller)
{
	UIMutableElement* element = static_cast<UIMutableElement*> (child);
	std::vector<String> names = splitParts (element->variable.text8 ());
	std::vector<String> settings = splitParts (element->setting.text8 ());
	// An empty text must give no words at all, while splitParts would return one empty word.
	std::vector<String> imposed =
	    element->impose.isEmpty () ? std::vector<String> () : splitParts (element->impose.text8 ());
	// Names without a setting get an empty text: "a|b" with "1" sets a to "1" and b to "".
	// Settings beyond the last name are ignored.
	while (settings.size () < names.size ())
		settings.push_back (String ());

	// The variables borrow their names: these vectors outlive them.
	int32 pushed = 0;
	// Evaluated before the variables are pushed, so the condition sees only what the surrounding
	// elements have set. It decides on the variables alone; the words and the content follow in
	// either case.
	bool conditionHolds =
	    element->condition.isEmpty () || evaluateCondition (element->condition.text8 (), controller);
	if (conditionHolds)
	{
		for (size_t i = 0; i < names.size (); i++)
		{
			CmVariant text;
			text.setText8 (settings[i].text8 (), true);
			variables.push (new UIWizardVariable (names[i].text8 (), text));
			pushed++;
		}
	}
	for (const String& word : imposed)
		defineWord (word.text8 ());

	if (element->child.isEmpty ())
		buildChildren (parent, element, controller);
	else
	{
		// A named template's content goes into a holder view, which is sized afterwards. If the
		// template is not found, the holder remains in the parent without subviews.
		UView* holder = new UView (URect (), nullptr);
		parent->addView (holder);
		if (UIDescriptionElement* source = description ? description->findTemplate (element->child.text8 ()) : nullptr)
			buildChildren (holder, source, controller);
		holder->sizeToSubviews (0, 0);
	}

	// Pops as many variables as were pushed, which is none when the condition failed; a fixed
	// count would take variables of an outer loop.
	for (int32 i = 0; i < pushed; i++)
		if (CmObject* popped = variables.pop ())
			popped->release ();
	for (const String& word : imposed)
		undefineWord (word.text8 ());
}

void UIWizard::buildSeparated (UView* parent, UIDescriptionElement* child, IController* controller)
{
	auto* element = static_cast<UISeparatedElement*> (child);
	// Subviews that were in the parent before this element get no separators.
	const int32 before = parent->countSubviews ();
	buildChildren (parent, element, controller);
	UBitmap* bitmap = getBitmap (element->bitmap.text8 (), true);

	std::vector<UView*> built (parent->getSubviews ().begin () + before, parent->getSubviews ().end ());
	std::vector<USeparatorView*> separators;
	// Each separator joins a view to the one before it: three views get two separators, a single
	// view or none gets no separator.
	for (size_t i = 1; i < built.size (); i++)
	{
		auto* separator = new USeparatorView (built[i - 1], built[i], element->style, bitmap, -1);
		separator->setMinTopLeft (element->minTopLeft);
		separator->setMinBottomRight (element->minBottomRight);
		separators.push_back (separator);
	}
	// Added only once all exist, so the separators follow the separated views.
	for (USeparatorView* separator : separators)
	{
		// A controller that answers another view has taken this one over.
		UView* view = controller ? controller->processView (separator, element) : separator;
		if (view)
			parent->addView (view);
	}
}

void UIWizard::buildScrollView (UView* parent, UIDescriptionElement* child, IController* controller)
{
	if (!child || child->getCode () != UIScrollViewElement::kElementCode)
		return;
	UIScrollViewElement* element = static_cast<UIScrollViewElement*> (child);
	const bool ownChildren = element->child.isEmpty ();
	// An element with neither a template name nor children produces no scroll view.
	if (ownChildren && element->countChildren () == 0)
		return;

	UView* client = new UView (URect (), nullptr);
	if (ownChildren)
		buildChildren (client, element, controller);
	else if (UIDescriptionElement* source = description ? description->findTemplate (element->child.text8 ()) : nullptr)
		buildChildren (client, source, controller);

	// A single subview becomes the client itself and the wrapper is released, since removeView
	// hands over the subview's reference. Otherwise the wrapper stays and is sized around its
	// content.
	if (client->countSubviews () == 1)
	{
		UView* only = client->getFirstSubview ();
		client->removeView (only);
		client->release ();
		client = only;
	}
	else
		client->sizeToSubviews (0, 0);

	URect rect;
	element->getSizeRect (rect);
	// Each dimension is decided separately: a width of 300 with a height of 0 gives a scroll view
	// 300 wide and as high as the client.
	if (element->width <= 0)
		rect.setWidth (client->getWidth ());
	if (element->height <= 0)
		rect.setHeight (client->getHeight ());

	// The scroll view takes over the client's reference; the style's sign
	// does not reach the upper half of the 64-bit word.
	const uint64 style = static_cast<uint32> (element->style);
	UScrollView* scrollView = new UScrollView (rect, style, client, 16);
	scrollView->setAttachment (element->attachment & 0xFFFF);

	const String* names[2] = {&element->horizontalValue, &element->verticalValue};
	for (int32 i = 0; i < 2; i++)
	{
		if (names[i]->isEmpty ())
			continue;
		CmObject* found = findValue (names[i]->text8 (), controller);
		if (found && found->isKindOf ("UValue"))
		{
			if (i == 0)
				scrollView->setHScrollValue (static_cast<UValue*> (found));
			else
				scrollView->setVScrollValue (static_cast<UValue*> (found));
		}
		// The reference from findValue is given back whether or not the object was a UValue.
		if (found)
			found->release ();
	}

	UColor color;
	// Only a text that parses as a colour sets a background.
	if (UIDescriptionElement::parseColor (element->backgroundColor.text8 (), color))
		scrollView->setBackground (UBrush (color));
	parent->addView (scrollView);
}

//------------------------------------------------------------------------------

bool UIWizard::collectElements (UIDescriptionElement* element, IController* controller,
                                TArray<UIDescriptionElement*>* list)
{
	// Flattens the tree into the list, each parent before its children. A variant without a name
	// or with a failing condition is left out together with everything below it. Loops are not
	// repeated and the controller stays the same at every depth.
	if (!list || !element)
		return false;
	for (int32 i = 0; i < element->countChildren (); i++)
	{
		UIDescriptionElement* child = element->getChild (i);
		if (child->getCode () == kVariantCode)
		{
			if (child->getName ().isEmpty () || !evaluateCondition (child->getName ().text8 (), controller))
				continue;
		}
		list->add (child);
		if (child->countChildren () > 0)
			collectElements (child, controller, list);
	}
	// Tells whether the list holds anything, including entries from before the call, so pass an
	// empty list if the answer should concern this element alone.
	return list->getCount () > 0;
}

//------------------------------------------------------------------------------

UWindow* UIWizard::createWindowFromTemplate (const char8* name, IController* controller, int32 windowType,
                                             int32 windowStyle, int32 margin)
{
	UView* view = nullptr;
	{
		// The main scheme is in force only while the view is built; the scope closes before the
		// window is created.
		USchemeScope scope (UScheme::getMainScheme ());
		view = createViewFromTemplate (name, controller, static_cast<UBaseView*> (nullptr));
	}
	if (!view)
		return nullptr;
	// The size is provisional, as placeInWindow fits the window to the view.
	UDocWindow* window = new UDocWindow (URect (0, 0, 100, 100), windowStyle, name);
	placeInWindow (view, window, margin);
	window->setController (controller);
	window->setSettingsName (name);
	(void)windowType;
	window->show ();
	return window;
}

void UIWizard::placeInWindow (UView* view, UWindow* window, int32 margin)
{
	if (!view || !window)
		return;
	// A negative margin asks for the scheme's metric 0, or for 0 when the window has no scheme. A
	// margin of 0 is taken literally.
	if (margin < 0)
	{
		UScheme* scheme = window->getScheme ();
		margin = scheme ? scheme->getMetric (0) : 0;
	}
	window->addView (view);
	window->sizeToSubviews (margin, margin);
	// The fitted size becomes the minimum and the largest int32 the maximum, so the window can
	// grow but not shrink below its content. This has to follow sizeToSubviews.
	window->setSizeLimits (URect (window->getWidth (), window->getHeight (), 2147483647, 2147483647));
}
