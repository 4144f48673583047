/*
 * Cuts a size text at its commas, then each item at its operators, and folds the values into a
 * rectangle. Control runs from evaluateSizeExpression down to referenceValue, which looks a name
 * up among scheme metrics, definitions or the edges of a view. Naming another view makes that view
 * resolve its size first, one level deeper, and the shared Evaluation record carries a failure
 * there back to the caller. The last two functions walk the element tree: one finds a view by
 * name, the other measures an element by its own size or by the views under it.
 */
#include "gui/skin/uisizeexpression.h"

#include "base/fstring.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"

#include <cstring>

namespace {

bool isOperator (char8 c)
{
	return c == '+' || c == '-' || c == '*' || c == '/';
}

bool isLetter (char8 c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Arithmetic on 32 bits that wraps.
int32 wrap (uint32 value)
{
	return static_cast<int32> (value);
}

// The first integer of the token, leading non-digits skipped; 0 without digits.
int32 numberOf (const char8* token)
{
	// The mask keeps value below 2^32, so the next multiplication by ten fits in 64 bits.
	// "4294967297" comes out as 1, and "12.5" as 12.
	int64 value = 0;
	const char8* p = token;
	while (*p && !(*p >= '0' && *p <= '9'))
		p++;
	for (; *p >= '0' && *p <= '9'; p++)
		value = (value * 10 + (*p - '0')) & 0xFFFFFFFF;
	return wrap (static_cast<uint32> (value));
}

// A reference to another view that cannot resolve its own size fails the
// whole evaluation.
struct Evaluation
{
	UIViewElement* element;
	int32 depth;
	bool failed = false;
};

// An undefined name, like a missing skin root, counts as 0 and does not fail the evaluation.
int32 definitionValue (UIViewElement* element, const char8* name)
{
	auto* root = static_cast<UISkinElement*> (element->findAncestorOfKind (UISkinElement::kElementCode));
	if (!root)
		return 0;
	UIDescriptionElement* define = nullptr;
	if (UIDescription* description = root->getDescription ())
		define = description->getDefine (name);
	else
	{
		// Without a description the root's own children are searched, and only the first
		// definitions element among them counts.
		for (int32 i = 0; i < root->countChildren (); i++)
			if (root->getChild (i)->getCode () == UIDefinitionsElement::kElementCode)
			{
				define = UIDescriptionElement::findElement (root->getChild (i), name, UIDefineElement::kElementCode,
				                                            false);
				break;
			}
	}
	return define ? static_cast<UIDefineElement*> (define)->value : 0;
}

int32 referenceValue (Evaluation& evaluation, const char8* text)
{
	UIViewElement* element = evaluation.element;
	// The first dot splits the text: "findNext.bottom" gives the prefix "findNext" and the edge
	// "bottom". Without a dot the text names an edge of the element itself.
	const char8* dot = std::strchr (text, '.');
	if (!dot)
		return element->getEdge (text);
	String prefix (text, static_cast<int32> (dot - text));
	const char8* rest = dot + 1;
	if (prefix == "scheme")
	{
		int32 index = UScheme::getMetricIndex (rest);
		UScheme* scheme = UScheme::getMainScheme ();
		return index >= 0 && scheme ? scheme->getMetric (index) : 0;
	}
	if (prefix == "def")
		return definitionValue (element, rest);

	UIDescriptionElement* templ = element->getTemplate ();
	auto* view = templ ? static_cast<UIViewElement*> (findNamedView (templ, prefix.text8 ())) : nullptr;
	if (!view)
		return 0;
	// An element that names itself must not start its own resolve again. The raised depth ends a
	// circle of views, because evaluateSizeExpression refuses a depth above the limit.
	if (view != element && !view->resolveSize (evaluation.depth + 1))
	{
		evaluation.failed = true;
		return 0;
	}
	return view->getEdge (rest);
}

int32 tokenValue (Evaluation& evaluation, const String& token)
{
	const char8* text = token.text8 ();
	if (!isLetter (text[0]))
		return numberOf (text);
	return referenceValue (evaluation, text);
}

// Each operator applies to everything before it: "10+2*3" goes 10, 12, 36.
int32 evaluateChain (Evaluation& evaluation, const char8* item)
{
	uint32 accumulator = 0;
	char8 pending = '+';
	const char8* p = item;
	while (*p && isOperator (*p))  // a run of operators at the start is skipped
		p++;
	while (*p && !evaluation.failed)
	{
		const char8* start = p;
		while (*p && !isOperator (*p))
			p++;
		String token (start, static_cast<int32> (p - start));
		token.trim ();
		// Only the first operator of a run counts, so "5+-3" is 8.
		char8 cut = *p;
		while (*p && isOperator (*p))
			p++;
		// A blank token leaves the pending operator in force for the next one.
		if (token.isEmpty ())
			continue;
		int32 t = tokenValue (evaluation, token);
		switch (pending)
		{
			case '+': accumulator += static_cast<uint32> (t); break;
			case '-': accumulator -= static_cast<uint32> (t); break;
			case '*': accumulator *= static_cast<uint32> (t); break;
			// Dividing by 0 leaves the accumulator as it was.
			case '/':
				// INT_MIN / -1 does not fit: it wraps to INT_MIN.
				if (t == -1)
					accumulator = 0 - accumulator;
				else if (t != 0)
					accumulator = static_cast<uint32> (wrap (accumulator) / t);
				break;
		}
		if (cut)
			pending = cut;
	}
	return wrap (accumulator);
}

int32 evaluateItem (Evaluation& evaluation, const String& item)
{
	const char8* text = item.text8 ();
	// evaluateChain skips leading operators and would turn "-5" into 5, so an item that starts
	// with a minus is parsed as a signed number instead.
	if (text[0] == '-')
	{
		int64 value = 0;
		ConstString::parseInt64Narrow (text, value, false);
		return wrap (static_cast<uint32> (static_cast<uint64> (value)));
	}
	return evaluateChain (evaluation, text);
}

} // namespace

bool evaluateSizeExpression (UIViewElement* element, const char8* text, URect& result, int32 depth)
{
	if (!element || !text || !*text || depth > UIViewElement::kMaxResolveDepth)
		return false;

	Evaluation evaluation {element, depth};
	int32 values[4] = {};
	int32 count = 0;
	CmArray items;
	CmString::splitString8 (text, &items, ',', true, true);
	for (int32 i = 0; i < items.getCount () && count < 4; i++)
	{
		const String& item = static_cast<CmString*> (items.at (i))->getString ();
		// An empty item takes no slot, so later ones move up. Slots never filled stay 0.
		if (!item.isEmpty ())
			values[count++] = evaluateItem (evaluation, item);
		if (evaluation.failed)
			return false;
	}
	// The items hold a width and a height but the result holds edges: 10, 20, 100, 30 becomes 10,
	// 20, 110, 50.
	result.rect = Rect (values[0], values[1], wrap (static_cast<uint32> (values[0]) + static_cast<uint32> (values[2])),
	                    wrap (static_cast<uint32> (values[1]) + static_cast<uint32> (values[3])));
	return true;
}

UIDescriptionElement* findNamedView (UIDescriptionElement* templ, const char8* name)
{
	if (!templ || !name)
		return nullptr;
	for (int32 i = 0; i < templ->countChildren (); i++)
	{
		UIDescriptionElement* child = templ->getChild (i);
		// Only view elements are returned, and the cast in referenceValue relies on that.
		if (child->isKindOf (UIViewElement::kElementCode) && child->getName () == name)
			return child;
		if (child->countChildren () == 0)
			continue;
		// A view behind a false variant is not there; without a builder every
		// condition holds, as when the description was read.
		if (child->getCode () == UIVariantElement::kElementCode && UIWizard::current
		    && !UIWizard::current->evaluateCondition (child->getName ().text8 (), nullptr))
			continue;
		if (UIDescriptionElement* found = findNamedView (child, name))
			return found;
	}
	return nullptr;
}

URect UIDescriptionElement::getExtent (UIDescriptionElement* element)
{
	URect extent;
	if (!element)
		return extent;
	if (element->isKindOf (UIViewElement::kElementCode))
	{
		static_cast<UIViewElement*> (element)->getSizeRect (extent);
		if (!extent.rect.isEmpty ())
			return extent;
	}
	ElementList views;
	if (!element->collectViews (views))
		return extent;
	for (int32 i = 0; i < views.getCount (); i++)
	{
		URect part = getExtent (views.at (i));
		// The first part is assigned, not joined, so the starting rectangle of extent has no share
		// in the union.
		if (i == 0)
			extent.rect = part.rect;
		else
			extent.rect.join (part.rect);
	}
	return extent;
}
