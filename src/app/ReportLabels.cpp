// The card-holder field labels the user reports print: the preferences' label, or the default caption.
#include "app/ReportWiring.h"

#include "cards/UserFieldCaptions.h"

std::function<QString(int)> UserFieldLabels(const CardHolderHostServices& host)
{
    return [&host](int field) { return UserFieldCaption(host, field); };
}
