#include "gui/skin/uisizeexpression.h"

#include "base/fstring.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "gui/draw/ugeometry.h"
#include "gui/skin/uiviewelement.h"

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
	int64 value = 0;
	const char8* p = token;
	while (*p && !(*p >= '0' && *p <= '9'))
		p++;
	for (; *p >= '0' && *p <= '9'; p++)
		value = (value * 10 + (*p - '0')) & 0xFFFFFFFF;
	return wrap (static_cast<uint32> (value));
}

int32 tokenValue (UIViewElement* element, const String& token)
{
	const char8* text = token.text8 ();
	if (!isLetter (text[0]))
		return numberOf (text);
	if (!std::strchr (text, '.'))
		return element->getEdge (text);
	return 0;
}

int32 evaluateChain (UIViewElement* element, const char8* item)
{
	uint32 accumulator = 0;
	char8 pending = '+';
	const char8* p = item;
	while (*p && isOperator (*p))  // a run of operators at the start is skipped
		p++;
	while (*p)
	{
		const char8* start = p;
		while (*p && !isOperator (*p))
			p++;
		String token (start, static_cast<int32> (p - start));
		token.trim ();
		char8 cut = *p;
		while (*p && isOperator (*p))
			p++;
		if (token.isEmpty ())
			continue;
		int32 t = tokenValue (element, token);
		switch (pending)
		{
			case '+': accumulator += static_cast<uint32> (t); break;
			case '-': accumulator -= static_cast<uint32> (t); break;
			case '*': accumulator *= static_cast<uint32> (t); break;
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

int32 evaluateItem (UIViewElement* element, const String& item)
{
	const char8* text = item.text8 ();
	if (text[0] == '-')
	{
		int64 value = 0;
		ConstString::parseInt64Narrow (text, value, false);
		return wrap (static_cast<uint32> (static_cast<uint64> (value)));
	}
	return evaluateChain (element, text);
}

} // namespace

bool evaluateSizeExpression (UIViewElement* element, const char8* text, URect& result, int32 depth)
{
	if (!element || !text || !*text || depth > UIViewElement::kMaxResolveDepth)
		return false;

	int32 values[4] = {};
	int32 count = 0;
	CmArray items;
	CmString::splitString8 (text, &items, ',', true, true);
	for (int32 i = 0; i < items.getCount () && count < 4; i++)
	{
		const String& item = static_cast<CmString*> (items.at (i))->getString ();
		if (!item.isEmpty ())
			values[count++] = evaluateItem (element, item);
	}
	result.rect = Rect (values[0], values[1], wrap (static_cast<uint32> (values[0]) + static_cast<uint32> (values[2])),
	                    wrap (static_cast<uint32> (values[1]) + static_cast<uint32> (values[3])));
	return true;
}
