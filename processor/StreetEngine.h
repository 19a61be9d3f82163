#pragma once
// Placeholder until the street engine lands.
class StreetEngine
{
};
