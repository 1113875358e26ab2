#pragma once

#include "core/AlxModule.h"

/*  The 128 program names, values of the program parameter. */
class AlxProgramValue : public AlxValue
{
public:
    using AlxValue::AlxValue;
};

class AlxProgramDomain : public AlxRealDomain
{
public:
    explicit AlxProgramDomain (AlxDomainSet* owner);

    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

class AlxProgramDomainSet : public AlxDomainSet
{
public:
    AlxProgramDomainSet();
    AlxProgramDomain* getProgramDomain() const;
};

//==============================================================================
/*  Module 1000: decides which program is current. Host selections and renames are applied at
    once under the callback lock and not reported back; selections from the editor and after a
    state load arrive as messages and are applied on the message thread, then the host is told.

    Parameters: global 0, the program parameter (id -1). No program parameters, no pins.
*/
class AlxProgramModule : public AlxModule
{
public:
    explicit AlxProgramModule (AlxModuleContainer* container);
    ~AlxProgramModule() override;

    void initialise() override;
    int getProgramIndex() const override;
    std::unique_ptr<juce::XmlElement> createExtensionXml (bool currentProgramOnly, int programIndex) const override;
    void applyExtensionXml (const juce::XmlElement& ext, bool currentProgramOnly, int programIndex, bool notify) override;
    void notifyDomainsChanged() override;
    juce::String getProgramName (int index) const override;

    /** Message thread. */
    bool handleMessage (void* sender, int kind, int ticks) override;

    virtual AlxProgramDomainSet* getProgramDomainSet() const;
    virtual AlxParameter* getProgramParameter() const;
    virtual AlxValue* getCurrentProgramValue() const;

    /** Host's calling thread or message thread. Indices outside the bank are ignored. */
    virtual void setCurrentProgram (int index, int source);
    virtual int getNumPrograms() const;

    /** Host's calling thread or message thread. kind is 0x0503 for the host, 0x0502 for the editor. */
    virtual void renameProgram (int index, const juce::String& newName, int kind = AlxMessageKind::valueTextsChanged | AlxChangeSource::host);

private:
    AlxProgramDomainSet* domains = nullptr;
};
