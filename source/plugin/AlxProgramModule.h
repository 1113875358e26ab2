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
    state load arrive as messages and are applied on the message thread, then the host is told
    (program and parameter information changed; never the latency).

    Parameters: global 0, the program parameter (id -1). No program parameters, no pins.
    State:      "ext" > "val" ("i", "n") for one program, "ext" > "dom" ("n" = "Preset") with 128
                "val" for the bank; names are read and written under the domain's lock.
    Properties: "lastUsedFileNameWinfxp", "lastUsedFileNameWinfxb" (the editor's file dialogs).
*/
class AlxProgramModule : public AlxModule
{
public:
    explicit AlxProgramModule (AlxModuleContainer* container);
    ~AlxProgramModule() override;

    /** Creating thread. */
    void initialise() override;

    /** Any thread: the program parameter's value index. */
    int getProgramIndex() const override;

    /** The state's thread (host's, or message thread for files). Under the domain's lock. */
    std::unique_ptr<juce::XmlElement> createExtensionXml (bool currentProgramOnly, int programIndex) const override;
    void applyExtensionXml (const juce::XmlElement& ext, bool currentProgramOnly, int programIndex, bool notify) override;

    /** After a state load: posts the names' change (0x0505). */
    void notifyDomainsChanged() override;

    /** Host's calling thread or message thread, under the domain's lock; "" outside the bank. */
    juce::String getProgramName (int index) const override;

    /** Message thread. */
    bool handleMessage (void* sender, int kind, int ticks) override;

    virtual AlxProgramDomainSet* getProgramDomainSet() const;
    virtual AlxParameter* getProgramParameter() const;
    virtual AlxValue* getCurrentProgramValue() const;

    /** Host's calling thread or message thread. Sets the program parameter under the callback
        lock; with the host as source (low byte 3) the whole tree is re-selected at once, still
        under the lock; otherwise when the parameter's message arrives. Indices outside the bank
        are ignored.
    */
    virtual void setCurrentProgram (int index, int source);
    virtual int getNumPrograms() const;

    /** Host's calling thread or message thread. kind is 0x0503 for the host, 0x0502 for the editor.
        Indices outside the bank are ignored.
    */
    virtual void renameProgram (int index, const juce::String& newName, int kind = AlxMessageKind::valueTextsChanged | AlxChangeSource::host);

    /** Message thread (the editor's file dialogs). The last program file (bank false) or bank
        file (bank true) used, kept in the property set under "lastUsedFileNameWinfxp" or
        "lastUsedFileNameWinfxb": keyed by the operation, never by the file's own extension, so
        that no file name can make a key that is not an XML name. A path from a loaded state is
        only a dialog's starting point, never read or written without the user choosing it.
    */
    static juce::String getLastUsedFileKey (bool bank);
    virtual juce::String getLastUsedFile (bool bank) const;
    virtual void setLastUsedFile (bool bank, const juce::String& path);

private:
    AlxProgramDomainSet* domains = nullptr;
};
