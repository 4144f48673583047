#pragma once
// What the view builder offers beside UIWizard's own operations for views
// built from templates.

class UView;

// The single subview of a template view marked strippable, in its place (the
// template view is released and the subview keeps one reference for the
// caller); otherwise the view itself. Null for null.
UView* collapseSingleChildView (UView* view);
