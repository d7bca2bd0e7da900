/*
 * Writes the nine texts as one flat JSON object; texts left empty are written too, so every key is
 * present.
 */
#include "models/title_model.h"

Json TitleModel::toJson() const
{
    Json j = Json::object();
    j["main_title"] = toStd(mainTitle);
    j["title_1"] = toStd(title1);
    j["title_2"] = toStd(title2);
    j["title_3"] = toStd(title3);
    j["subtitle_1"] = toStd(subtitle1);
    j["subtitle_2"] = toStd(subtitle2);
    j["subtitle_3"] = toStd(subtitle3);
    j["subtitle_4"] = toStd(subtitle4);
    j["title_4"] = toStd(title4);
    return j;
}
