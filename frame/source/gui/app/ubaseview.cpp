#include "gui/app/ubaseview.h"

#include "base/fclassregistry.h"

MetaClass UBaseView::metaClass ("UBaseView", &createFObject<UBaseView>, nullptr, &UView::metaClass);

UBaseView::~UBaseView () = default;
